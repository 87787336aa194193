/* Lock calls as a file system other than the test machine's gives them, for the settings
 * tests, preloaded (LD_PRELOAD) into the test program. VELMORA2_LOCK_CALLS says which:
 * - "nfs": flock is a byte-range lock, as on NFS: an exclusive lock needs a descriptor open
 *   for writing, a shared one a descriptor open for reading (EBADF otherwise);
 * - "none": the file system cannot lock at all (ENOLCK). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>

int flock(int fd, int operation)
{
    const char *calls = getenv("VELMORA2_LOCK_CALLS");
    if (calls && strcmp(calls, "none") == 0) {
        errno = ENOLCK;
        return -1;
    }
    if (calls && strcmp(calls, "nfs") == 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0)
            return -1;
        const int access = flags & O_ACCMODE;
        if (((operation & LOCK_EX) && access == O_RDONLY) || ((operation & LOCK_SH) && access == O_WRONLY)) {
            errno = EBADF;
            return -1;
        }
    }
    int (*real)(int, int) = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    return real(fd, operation);
}
