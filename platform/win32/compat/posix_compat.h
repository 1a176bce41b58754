// The few POSIX names the converters use that the Windows C runtime lacks,
// given their Windows meaning.  The Windows build includes this header first
// in every source file (-include), so the converters' sources stay the same
// on both systems.
//
// - Every file is opened in binary mode: O_CLOEXEC, which every open of the
//   converters carries, stands for O_BINARY, so that no line end is
//   translated and the outputs are byte for byte those of Linux.
// - There are no symbolic links: lstat is stat, S_ISLNK is never true and
//   realpath gives the full path.
// - Signals: the C runtime knows SIGINT and SIGTERM only; the signal mask is
//   a no-op, and sigaction is built on signal().
// - gmtime_r and localtime_r are gmtime_s and localtime_s.
// - pread, fsync, fchmod, sysconf and getrlimit map onto their Windows
//   counterparts (posix_compat.cpp); anonymous mmap is VirtualAlloc.
#pragma once

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef O_CLOEXEC
#define O_CLOEXEC _O_BINARY
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef F_GETFL
#define F_GETFL 3
#define F_SETFL 4
#endif
#ifndef S_ISLNK
#define S_ISLNK(mode) 0
#endif

int kv_compat_fcntl(int fd, int command, ...);
#define fcntl kv_compat_fcntl

#define lstat stat
char *kv_compat_realpath(const char *path, char *resolved);
#define realpath kv_compat_realpath

long long kv_compat_pread(int fd, void *buffer, size_t size, long long offset);
#define pread kv_compat_pread
int kv_compat_fsync(int fd);
#define fsync kv_compat_fsync
int kv_compat_fchmod(int fd, int mode);
#define fchmod kv_compat_fchmod

#ifndef SIGHUP
#define SIGHUP 1
#endif
#ifndef SIGPIPE
#define SIGPIPE 13
#endif
typedef int sigset_t;
struct sigaction {
    void (*sa_handler)(int);
    sigset_t sa_mask;
    int sa_flags;
};
#define SA_SIGINFO 4
#define SIG_BLOCK 0
#define SIG_UNBLOCK 1
#define SIG_SETMASK 2
int sigemptyset(sigset_t *set);
int sigaddset(sigset_t *set, int signal);
int sigprocmask(int how, const sigset_t *set, sigset_t *old);
int sigaction(int signal, const struct sigaction *action, struct sigaction *old);

#define _SC_PAGESIZE 30
#define _SC_PHYS_PAGES 85
long sysconf(int name);

#define RLIMIT_DATA 2
#define RLIMIT_AS 9
#define RLIM_INFINITY (~0ULL)
struct rlimit {
    unsigned long long rlim_cur;
    unsigned long long rlim_max;
};
int getrlimit(int resource, struct rlimit *limit);

#ifdef __cplusplus
}
#endif

#include <time.h>
#ifndef gmtime_r
static inline struct tm *kv_compat_gmtime_r(const time_t *t, struct tm *out) {
    return gmtime_s(out, t) == 0 ? out : 0;
}
static inline struct tm *kv_compat_localtime_r(const time_t *t, struct tm *out) {
    return localtime_s(out, t) == 0 ? out : 0;
}
#define gmtime_r kv_compat_gmtime_r
#define localtime_r kv_compat_localtime_r
#endif

#endif
