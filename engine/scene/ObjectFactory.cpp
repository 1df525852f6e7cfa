#include "scene/ObjectFactory.h"

#include "core/Log.h"
#include "core/Services.h"

#include <utility>

namespace gale {

ObjectFactory::TInfo::TInfo(const std::string& type, Instance ins) : _class(type), _fun(ins) {
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TInfo::TInfo(const std::string& type, InstanceFunc func) : _class(type), _func(std::move(func)) {
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TInfo::~TInfo() {
    _class.clear();
    _fun = nullptr;
}

ObjectFactory::ObjectFactory() {
    _typeMap.max_load_factor(1.0f);
}

ObjectFactory::~ObjectFactory() = default;

ObjectFactory* ObjectFactory::getInstance() {
    return Service<ObjectFactory>::getOrMake("ObjectFactory", [] { return new ObjectFactory(); });
}

void ObjectFactory::registerType(const TInfo& t) {
    if (t._class.empty()) {
        log("ObjectFactory: registration without a class name ignored");
        return;
    }
    _typeMap.try_emplace(t._class, t);
}

Ref* ObjectFactory::createObject(const std::string& name) const {
    auto it = _typeMap.find(name);
    if (it == _typeMap.end()) {
        return nullptr;
    }
    const TInfo& info = it->second;
    if (info._fun) {
        return info._fun();
    }
    if (info._func) {
        return info._func();
    }
    return nullptr;
}

} // namespace gale
