/* Loaded (LD_PRELOAD) into the programs the arm64 suite runs under qemu-user 7.2, which does
 * not know clone()'s CLONE_PIDFD. Qt's QProcess asks whether the kernel has pidfds with
 * waitid(P_PIDFD, ...), a call qemu passes to the host's kernel, which says yes; every clone()
 * with CLONE_PIDFD then fails inside qemu, and no child ever starts. Only that question is
 * answered as a kernel without pidfds answers it (EINVAL), which sends Qt down its fork() path;
 * every other call goes through untouched. Real arm64 kernels and qemu 8.0 and later do not need
 * this. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/syscall.h>

enum { idtypePidfd = 3 }; /* P_PIDFD, which older C libraries do not name */

long syscall(long number, ...) {
    static long (*next)(long, ...);
    long a[6];
    va_list args;
    va_start(args, number);
    for (int i = 0; i < 6; ++i) {
        a[i] = va_arg(args, long);
    }
    va_end(args);
    if (number == SYS_waitid && a[0] == idtypePidfd) {
        errno = EINVAL;
        return -1;
    }
    if (!next) {
        next = (long (*)(long, ...))dlsym(RTLD_NEXT, "syscall");
    }
    return next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
