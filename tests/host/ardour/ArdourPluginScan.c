/* Preloaded into Ardour's Lua interpreter by run-ardour-test.sh. Ardour's
   window reads the plug-in scan cache when it starts; the interpreter does
   not, and offers no binding to ask for it, so it would find no VST3 plug-in
   at all. This stands in for ARDOUR::init, calls the real one and then does
   that one step: PluginManager::instance ().refresh (true), cache only. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdbool.h>

typedef bool (*InitFunction) (bool, const char*, bool);
typedef void* (*InstanceFunction) (void);
typedef void (*RefreshFunction) (void*, bool);

bool _ZN6ARDOUR4initEbPKcb (bool tryOptimization, const char* localeDirectory, bool withGui);

bool _ZN6ARDOUR4initEbPKcb (bool tryOptimization, const char* localeDirectory, bool withGui)
{
    InitFunction init = (InitFunction) dlsym (RTLD_NEXT, "_ZN6ARDOUR4initEbPKcb");

    if (init == 0 || ! init (tryOptimization, localeDirectory, withGui))
        return false;

    InstanceFunction instance = (InstanceFunction) dlsym (RTLD_DEFAULT, "_ZN6ARDOUR13PluginManager8instanceEv");
    RefreshFunction refresh = (RefreshFunction) dlsym (RTLD_DEFAULT, "_ZN6ARDOUR13PluginManager7refreshEb");

    if (instance != 0 && refresh != 0)
        refresh (instance(), true);

    return true;
}
