// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

/* Preloaded (LD_PRELOAD) into the Wayland session test. When the program ends, Mesa's EGL
 * unloads its DRI driver before LeakSanitizer looks, and the memory the driver still holds from
 * its own data then seems lost (in a module no longer known). The driver stays loaded; every
 * other library is unloaded as usual, so that what the program leaks is still found. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stddef.h>
#include <string.h>

int dlclose(void *handle)
{
    static int (*next)(void *);
    if (!next)
        next = (int (*)(void *))dlsym(RTLD_NEXT, "dlclose");
    struct link_map *module = NULL;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &module) == 0 && module && strstr(module->l_name, "/dri/"))
        return 0;
    return next(handle);
}
