#pragma once

#include <type_traits>

// Lazily created process-wide singleton. Destroy() exists so that tests and orderly
// shutdown can start again from nothing; the accessor re-creates on next use.
template <class T>
class tmSingleton {
public:
    static T& GetInstance() {
        if (!s_instance)
            s_instance = new T();
        return *s_instance;
    }
    [[nodiscard]] static T* PeekInstance() noexcept { return s_instance; }
    [[nodiscard]] static bool Exists() noexcept { return s_instance != nullptr; }
    static void DestroyInstance() {
        T* instance = s_instance;
        s_instance = nullptr;
        delete instance;
    }

protected:
    tmSingleton() = default;
    ~tmSingleton() = default;
    tmSingleton(const tmSingleton&) = delete;
    tmSingleton& operator=(const tmSingleton&) = delete;

private:
    static inline T* s_instance = nullptr;
};

// The interface side of a replaceable singleton: the engine class. Its constructor registers
// the instance (whatever subclass is being built) and its destructor clears it, so engine code
// asking for the engine class gets the game's subclass once the game has installed its factory
// (tmSingletonGD::Install) or created it.
template <class T>
class tmSingletonGI {
public:
    using Factory = T* (*)();

    static T& GetInstance() {
        if (!s_instance) {
            if (s_factory)
                s_factory();
            else if constexpr (!std::is_abstract_v<T>)
                new T();
        }
        return *PeekInstance();
    }
    [[nodiscard]] static T* PeekInstance() noexcept { return static_cast<T*>(s_instance); }
    [[nodiscard]] static bool Exists() noexcept { return s_instance != nullptr; }
    static void DestroyInstance() { delete s_instance; }
    static void SetFactory(Factory factory) noexcept { s_factory = factory; }

protected:
    // The base pointer is kept and cast only on use: during construction the object is not a T
    // yet, and casting then is undefined.
    tmSingletonGI() { s_instance = this; }
    virtual ~tmSingletonGI() {
        if (s_instance == this)
            s_instance = nullptr;
    }
    tmSingletonGI(const tmSingletonGI&) = delete;
    tmSingletonGI& operator=(const tmSingletonGI&) = delete;

private:
    static inline tmSingletonGI* s_instance = nullptr;
    static inline Factory s_factory = nullptr;
};

// The derived side: the game's subclass D of the engine class B derives from tmSingletonGD<D, B>,
// which derives from B, so D's accessor hides the engine's. It creates the game object on first
// use; Install() makes the engine's accessor create it too.
template <class D, class B>
class tmSingletonGD : public B {
public:
    static D& GetInstance() {
        if (!B::PeekInstance())
            new D();
        return static_cast<D&>(*B::PeekInstance());
    }
    static void Install() noexcept { B::SetFactory(&Create); }

protected:
    tmSingletonGD() = default;

private:
    static B* Create() { return new D(); }
};
