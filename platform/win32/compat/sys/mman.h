// Anonymous private mappings on Windows: reserved and committed memory
// (VirtualAlloc), released with munmap.  File mappings are not offered.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PROT_READ 1
#define PROT_WRITE 2
#define MAP_PRIVATE 2
#define MAP_ANONYMOUS 0x20
#define MAP_FAILED ((void *)-1)

void *kv_compat_mmap(void *address, size_t length, int protection, int flags, int fd, long long offset);
int kv_compat_munmap(void *address, size_t length);
#define mmap kv_compat_mmap
#define munmap kv_compat_munmap

#ifdef __cplusplus
}
#endif
