#include "play/scenery/CloudManager.h"

#include "play/RunHost.h"
#include "play/Strell.h"
#include "play/scenery/DecorObject.h"
#include "support/GameRandom.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"

#include "core/Log.h"
#include "scene/sprites/SpriteBatchNode.h"

#include <array>
#include <cstdint>
#include <new>
#include <utility>

namespace {
// Room reserved up front, so that frames that only move pieces between the lists allocate nothing:
// the start scenery, the pieces of two screens and a rush's speed lines.
constexpr std::size_t kReservedPieces = 96;
// Pieces made ahead: of each cloud type as many as a screen holds (a cloud every 200-400 px), and of
// each other type of the theme a base plus three per entry in its table (a piece at least every 150 px
// picked from the table, so that a type kept more often than that at once is a rare run).
constexpr int kSpareClouds = 6;
constexpr int kSpareBase = 2;
constexpr int kSparePerEntry = 3;
constexpr float kSpeedLineSpread = 2000.0f;
constexpr float kSpeedLineTop = 1000.0f;
} // namespace

CloudManager* CloudManager::create(RunHost& host) {
    auto* manager = new (std::nothrow) CloudManager(host);
    if (manager != nullptr && !manager->init()) {
        manager->release();
        return nullptr;
    }
    return manager;
}

CloudManager::CloudManager(RunHost& host) : _host(host) {}

CloudManager::~CloudManager() = default;

bool CloudManager::init() {
    _batch = _host.getDecorBatch();
    if (_batch == nullptr) {
        gale::log("CloudManager: the game has no decor batch");
        return false;
    }
    _active.reserve(kReservedPieces);
    _pool.reserve(kReservedPieces);
    _theme = &DecorTable::forMapTheme(_host.getMapThemeType());
    prepareNext();
    populate();
    makeSpares();
    return true;
}

void CloudManager::makeSpares() {
    std::array<int, kDecorSpeedLine + 1> counts{};
    if (_theme->clouds) {
        for (int type = kDecorCloud1; type <= kDecorCloud4; ++type) {
            counts[type] = kSpareClouds;
        }
    }
    for (int i = 0; i < _theme->count; ++i) {
        const int type = _theme->types[i];
        counts[type] += counts[type] == 0 ? kSpareBase + kSparePerEntry : kSparePerEntry;
    }
    counts[kDecorSpeedLine] = kSpeedLines;
    std::size_t total = 0;
    for (int count : counts) {
        total += static_cast<std::size_t>(count);
    }
    // Room for the speed lines of a rush that began while the last one's were still on screen.
    _spares.reserve(total + kSpeedLines);
    std::int64_t quads = static_cast<std::int64_t>(_batch->getDescendants().size());
    for (int type = 0; type < static_cast<int>(counts.size()); ++type) {
        for (int i = 0; i < counts[type]; ++i) {
            DecorObject* piece = DecorObject::create(static_cast<kDecorObjectType>(type), _host, false);
            if (piece == nullptr) {
                break; // obtain logs it when the run needs one
            }
            _spares.emplace_back(piece);
            quads += GameUtil::subtreeSize(piece) * (type == kDecorSpeedLine ? 2 : 1);
        }
    }
    // The batch makes room for every piece made ahead (and a second rush's lines) now, not in the
    // frame a piece joins it.
    _batch->reserveCapacity(quads);
}

gale::RefPtr<DecorObject> CloudManager::takeSpare(kDecorObjectType type) {
    for (std::size_t i = 0; i < _spares.size(); ++i) {
        if (_spares[i]->getDecorType() == type) {
            gale::RefPtr<DecorObject> piece = std::move(_spares[i]);
            _spares[i] = std::move(_spares.back());
            _spares.pop_back();
            piece->begin();
            return piece;
        }
    }
    return nullptr;
}

std::size_t CloudManager::getSpareCount(kDecorObjectType type) const {
    std::size_t count = 0;
    for (const gale::RefPtr<DecorObject>& piece : _spares) {
        count += piece->getDecorType() == type ? 1 : 0;
    }
    return count;
}

DecorObject* CloudManager::place(kDecorObjectType type, float x, float y) {
    DecorObject* piece = obtain(type);
    if (piece != nullptr) {
        piece->setPosition(x, y);
        _active.push_back(piece);
    }
    return piece;
}

void CloudManager::populate() {
    if (!_theme->clouds) {
        return;
    }
    const float top = LayoutUtil::visibleTop();
    place(kDecorCloud1, 600, top - 700);
    place(kDecorCloud2, 100, top - 900);
    place(kDecorCloud3, 500, top - 1000);
    if (_theme->ripples) {
        place(kDecorRipple1, 200, top - 1020);
        place(kDecorRipple1, 600, top - 1140);
    }
}

DecorObject* CloudManager::obtain(kDecorObjectType type) {
    for (auto it = _pool.begin(); it != _pool.end(); ++it) {
        if ((*it)->getDecorType() == type) {
            DecorObject* piece = *it;
            _pool.erase(it);
            piece->reset();
            return piece;
        }
    }
    const gale::RefPtr<DecorObject> spare = takeSpare(type);
    DecorObject* piece = spare != nullptr ? spare.get() : DecorObject::create(type, _host);
    if (piece == nullptr) {
        gale::log("CloudManager: cannot make a scenery piece of type %d", static_cast<int>(type));
        return nullptr;
    }
    _batch->addChild(piece, piece->getZOrderHint());
    ++_made;
    return piece;
}

kDecorObjectType CloudManager::pickDecorType() {
    return DecorTable::pick(*_theme, _previous != nullptr ? _previous->getDecorType() : 0, _host.getRandom());
}

void CloudManager::prepareNext() {
    _previous = _upcoming;
    _upcoming = obtain(pickDecorType());
    if (_upcoming == nullptr) {
        // Nothing to show: try again a minimal gap further on rather than on every frame.
        _nextDecorDistance += DecorTable::gap(_previous != nullptr ? _previous->getHeight() : 0, 0, _host.getRandom());
        return;
    }
    _upcoming->setVisible(false);
    _nextDecorDistance +=
        DecorTable::gap(_previous != nullptr ? _previous->getHeight() : -1, _upcoming->getHeight(), _host.getRandom());
}

void CloudManager::update(float dt) {
    if (const Strell* strell = _host.getStrell()) {
        const float distance = strell->getDistance();
        if (_theme->clouds && distance > _nextCloudDistance) {
            GameRandom& random = _host.getRandom();
            if (DecorObject* cloud = obtain(static_cast<kDecorObjectType>(kDecorCloud1 + random.rand() % 4))) {
                cloud->setPositionY(-cloud->getContentSize().height / 2);
                _active.push_back(cloud);
            }
            _nextCloudDistance += static_cast<float>(random.rand() % 200 + 200);
        }
        if (distance > _nextDecorDistance) {
            if (_upcoming != nullptr) {
                _upcoming->setPositionY(-_upcoming->getHeight() / 2);
                _upcoming->setVisible(true);
                _active.push_back(_upcoming);
            }
            prepareNext();
        }
    }
    const float top = LayoutUtil::visibleTop();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _active.size(); ++i) {
        DecorObject* piece = _active[i];
        piece->update(dt);
        if (LayoutUtil::bottomOf(piece) <= top) {
            _active[kept++] = piece;
        } else if (piece->getDecorType() == kDecorSpeedLine) {
            // Kept for the next rush, which begins it again as if new.
            _spares.emplace_back(piece);
            piece->removeFromParentAndCleanup(true);
        } else {
            _pool.push_back(piece);
        }
    }
    _active.resize(kept);
}

void CloudManager::startRush() {
    GameRandom& random = _host.getRandom();
    for (int i = 0; i < kSpeedLines; ++i) {
        const gale::RefPtr<DecorObject> spare = takeSpare(kDecorSpeedLine);
        DecorObject* line = spare != nullptr ? spare.get() : DecorObject::create(kDecorSpeedLine, _host);
        if (line == nullptr) {
            gale::log("CloudManager: cannot make a speed line");
            return;
        }
        line->setPositionY(kSpeedLineTop - static_cast<float>(random.rand() % static_cast<int>(kSpeedLineSpread)));
        _batch->addChild(line, kSpeedLineZ);
        _active.push_back(line);
        ++_made;
    }
}
