// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

/* Lock calls and threads as homes other than the test machine's give them, for the settings
 * and key-dialog tests, preloaded (LD_PRELOAD) into the test program.
 * VELMORA2_LOCK_CALLS says how flock behaves:
 * - "nfs": flock is a byte-range lock, as on NFS: an exclusive lock needs a descriptor open
 *   for writing, a shared one a descriptor open for reading (EBADF otherwise);
 * - "none": the file system cannot lock at all (ENOLCK);
 * - "slow": each call takes 3 seconds before it does what the kernel does, as on NFS when
 *   the server's lock manager is slow to answer.
 * VELMORA2_THREADS, read at every call, "refused": no thread starts (EAGAIN), as at the
 * user's process limit. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>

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
    if (calls && strcmp(calls, "slow") == 0) {
        const struct timespec pause = {3, 0};
        nanosleep(&pause, NULL);
    }
    int (*real)(int, int) = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    return real(fd, operation);
}

int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*start)(void *), void *argument)
{
    const char *threads = getenv("VELMORA2_THREADS");
    if (threads && strcmp(threads, "refused") == 0)
        return EAGAIN;
    int (*real)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)
        = (int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *))dlsym(RTLD_NEXT, "pthread_create");
    return real(thread, attributes, start, argument);
}
