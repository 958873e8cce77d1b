#pragma once

#include "platform/linux/modules/ModuleDescription.h"
#include "platform/linux/modules/ModuleLibrary.h"

#include <QLibrary>
#include <QStringList>

#include <memory>
#include <mutex>

namespace tolvi {

// Loads a module the first time its interface is asked for, never before, and keeps it loaded
// for the rest of the run: an interface handed out earlier may still be in use (and GLib
// cannot take back the types GIO registers). When the module is missing or does not fit, the
// reason is warned about once and every later call answers null, so that what needs the
// module then fails the way it does without the thing it asked for (an undecodable file, an
// unreachable server, no desktop entries).
template <typename Interface> class LoadableModule
{
public:
    using Entry = const Interface *(*)();

    // This module's file, entry point and warning, as its interface gives them.
    static constexpr const ModuleDescription &description = Interface::module;

    // Tried in order; the first that loads wins.
    LoadableModule(QStringList candidatePaths, const ModuleDescription &describedAs)
        : m_candidatePaths(std::move(candidatePaths)), m_description(describedAs)
    {
    }
    LoadableModule(const LoadableModule &) = delete;
    LoadableModule &operator=(const LoadableModule &) = delete;

    // The program's module: beside the executable, where cmake --install puts it, else where
    // the build put it. One for the whole program, made on first use.
    static LoadableModule &standard()
    {
        static LoadableModule module(
            ModuleLibrary::standardCandidatePaths(QString::fromLatin1(description.fileName)),
            description);
        return module;
    }

    // Null when the module cannot be loaded. Safe to call from any thread.
    const Interface *get()
    {
        std::call_once(m_loadOnce, [this] {
            m_library = ModuleLibrary::loadFirst(
                m_candidatePaths, m_description.fileName, m_description.entryPoint,
                [this](void (*entry)()) {
                    m_interface = reinterpret_cast<Entry>(entry)();
                    return m_interface != nullptr;
                },
                m_description.unavailable);
        });
        return m_interface;
    }

private:
    const QStringList m_candidatePaths;
    const ModuleDescription m_description;
    std::once_flag m_loadOnce;
    std::unique_ptr<QLibrary> m_library; // never unloaded, see above
    const Interface *m_interface = nullptr;
};

} // namespace tolvi
