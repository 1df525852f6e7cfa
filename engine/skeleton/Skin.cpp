/*
 * Keeps a skin's entries in a singly linked list. Create copies the name. Adding pushes a new
 * entry at the head and takes over the attachment. Lookup walks from the head and returns the
 * first entry whose slot index and name both match, so the entry added last wins among duplicates.
 * Dispose frees each entry's attachment, name and node, then the skin's name and the skin.
 */
#include "skeleton/Skin.h"

#include "skeleton/Attachment.h"
#include "skeleton/Extension.h"
#include "skeleton/internal/Util.h"

#include <cstring>

namespace skel {

skSkin* skSkin_create(const char* name) {
    skSkin* self = detail::newZeroed<skSkin>();
    self->name = detail::copyText(name);
    return self;
}

void skSkin_dispose(skSkin* self) {
    if (!self) return;
    skSkinEntry* entry = self->entries;
    while (entry) {
        // The successor is read before the entry is freed, since the node's memory is gone after
        // skFree.
        skSkinEntry* next = entry->next;
        skAttachment_dispose(entry->attachment);
        skFree(entry->name);
        skFree(entry);
        entry = next;
    }
    skFree(self->name);
    skFree(self);
}

void skSkin_addAttachment(skSkin* self, int slotIndex, const char* name, skAttachment* attachment) {
    // The entry is zero-filled, and its name is an owned copy, so the caller's string may be
    // released afterwards.
    skSkinEntry* entry = detail::newZeroed<skSkinEntry>();
    entry->slotIndex = slotIndex;
    entry->name = detail::copyText(name);
    entry->attachment = attachment;
    entry->next = self->entries;
    self->entries = entry;
}

skAttachment* skSkin_getAttachment(const skSkin* self, int slotIndex, const char* name) {
    // A null name matches nothing. Entries whose own name is null are skipped by the check below
    // rather than passed to strcmp.
    if (!name) return nullptr;
    for (const skSkinEntry* entry = self->entries; entry; entry = entry->next)
        if (entry->slotIndex == slotIndex && entry->name && std::strcmp(entry->name, name) == 0)
            return entry->attachment;
    return nullptr;
}

} // namespace skel
