#include "scene/ObjectFactory.h"

#include "core/Log.h"
#include "core/Services.h"

#include <utility>
#include <vector>

namespace gale {

namespace {
// Every registration a TInfo record made, in order, for the life of the process: a factory made
// again after the services ended (a new stage in the same process) knows the classes registered
// during static initialisation.
std::vector<ObjectFactory::TInfo>& recordedRegistrations() {
    static std::vector<ObjectFactory::TInfo> records;
    return records;
}

void record(const ObjectFactory::TInfo& info) {
    if (!info._class.empty()) {
        recordedRegistrations().push_back(info);
    }
    if (ObjectFactory* factory = Service<ObjectFactory>::get()) {
        factory->registerType(info); // a factory made later takes the record from the table
    }
}
} // namespace

ObjectFactory::TInfo::TInfo(const std::string& type, Instance ins) : _class(type), _fun(ins) { record(*this); }

ObjectFactory::TInfo::TInfo(const std::string& type, InstanceFunc func) : _class(type), _func(std::move(func)) {
    record(*this);
}

ObjectFactory::TInfo::~TInfo() {
    _class.clear();
    _fun = nullptr;
}

ObjectFactory::ObjectFactory() {
    _typeMap.max_load_factor(1.0f);
    for (const TInfo& info : recordedRegistrations()) {
        registerType(info);
    }
}

ObjectFactory::~ObjectFactory() = default;

ObjectFactory* ObjectFactory::getInstance() {
    return Service<ObjectFactory>::made("ObjectFactory");
}

ObjectFactory* ObjectFactory::makeInstance() {
    if (!Service<ObjectFactory>::get()) {
        Service<ObjectFactory>::install("ObjectFactory", new ObjectFactory());
    }
    return Service<ObjectFactory>::get();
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
