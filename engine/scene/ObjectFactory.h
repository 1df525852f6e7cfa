// ObjectFactory - the process-wide registry from a class name to a function that makes an instance.
// A class registers itself during static initialisation by owning one static `TInfo` record; the
// factory is made on first use, so the order of those records does not matter, and a factory made
// again after the services ended knows them too. The first registration of a name wins; nothing is
// ever unregistered.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace gale {

class Ref;

class ObjectFactory {
public:
    using Instance = Ref* (*)();
    using InstanceFunc = std::function<Ref*()>;

    /// One registration. Constructing it with a name and a function registers a copy of it.
    struct TInfo {
        TInfo() = default;
        /// Stores both and registers a copy with the factory.
        TInfo(const std::string& type, Instance ins);
        /// The same with a callable creator in place of the function.
        TInfo(const std::string& type, InstanceFunc func);
        TInfo(const TInfo& other) = default;
        TInfo& operator=(const TInfo& other) = default;
        ~TInfo();

        std::string _class;
        Instance _fun = nullptr; // may be null
        InstanceFunc _func;      // may be empty
    };

    /// The one factory, made at start-up by makeInstance.
    static ObjectFactory* getInstance();
    /// Makes the empty factory unless it is made; the live one.
    static ObjectFactory* makeInstance();

    /// Stores a copy of `t` under its class name unless the name is taken (the first one stays) or
    /// empty.
    void registerType(const TInfo& t);
    /// A new instance of the class registered under the name, as its creator returns it (the `create`
    /// functions hand it to the autorelease pool); null when the name is unknown or its creator fails.
    Ref* createObject(const std::string& name) const;
    /// Whether a class is registered under the name.
    bool isRegistered(const std::string& name) const { return _typeMap.contains(name); }
    std::size_t getRegisteredCount() const { return _typeMap.size(); }

    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

private:
    template <class T>
    friend class Service;
    ObjectFactory();
    ~ObjectFactory();

    std::unordered_map<std::string, TInfo> _typeMap;
};

} // namespace gale
