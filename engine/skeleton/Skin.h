// Skin - a named set of attachments keyed by slot index and attachment name. The skin owns its
// entries and their attachments. Entries are pushed at the head, so a later duplicate hides an
// earlier one.
#pragma once

namespace skel {

struct skAttachment;

struct skSkinEntry {
    int slotIndex; // may be -1: a slot the skeleton does not have; such an entry is never found
    char* name;
    skAttachment* attachment; // owned
    skSkinEntry* next;
};

struct skSkin {
    char* name;
    skSkinEntry* entries;
};

skSkin* skSkin_create(const char* name);
/// Disposes every entry's attachment, the entries, the name and the skin.
void skSkin_dispose(skSkin* self);
/// The skin takes ownership of attachment.
void skSkin_addAttachment(skSkin* self, int slotIndex, const char* name, skAttachment* attachment);
/// Borrowed; null when no entry has that slot index and exactly that name.
skAttachment* skSkin_getAttachment(const skSkin* self, int slotIndex, const char* name);

} // namespace skel
