// File names found regardless of the case of their letters, when not found as written.
#include "platform/platform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/letter_case.h"
#include "base/limits.h"

// How the case of names is ignored beyond ASCII letters, when the run reads
// characters: set by the character layer, null at seven bits.
static NameCaseMatch char_match = nullptr;

void set_name_case_match(NameCaseMatch match)
{
    char_match = match;
}

// True when a and b (b of length n) differ at most in the case of letters.
static bool same_but_case(const char* a, const char* b, size_t n)
{
    if (char_match != nullptr)
        return char_match(a, b, n);
    for (size_t i = 0; i < n; i++) {
        if (a[i] == 0 ||
            to_upper(static_cast<unsigned char>(a[i])) != to_upper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return a[n] == 0;
}

bool same_name_but_case(const char* a, const char* b)
{
    return same_but_case(a, b, std::strlen(b));
}

static bool exists(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

// Appends n bytes of s to out (length *len, room size); false when it does not fit.
static bool append(char* out, int* len, int size, const char* s, size_t n)
{
    if (static_cast<size_t>(*len) + n + 1 > static_cast<size_t>(size))
        return false;
    std::memcpy(out + *len, s, n);
    *len += static_cast<int>(n);
    out[*len] = 0;
    return true;
}

// The first entry (in byte order) of folder that matches comp (n bytes)
// but for the case of letters, copied into found (PATH_BUF_SIZE bytes);
// false when there is none. Folded by characters, it may differ in length.
static bool find_in_folder(const char* folder, const char* comp, size_t n, char* found)
{
    DIR* d = opendir(folder[0] != 0 ? folder : ".");
    if (d == nullptr)
        return false;
    bool any = false;
    for (struct dirent* e = readdir(d); e != nullptr; e = readdir(d)) {
        size_t len = std::strlen(e->d_name);
        if (len >= PATH_BUF_SIZE || !same_but_case(e->d_name, comp, n))
            continue;
        if (!any || std::strcmp(e->d_name, found) < 0)
            std::memcpy(found, e->d_name, len + 1);
        any = true;
    }
    closedir(d);
    return any;
}

// Adds one path component to out: as written when it exists so, else the
// first entry of its folder that matches but for case.
static bool resolve_component(char* out, int* len, int size, const char* comp, size_t n, bool last,
                              bool* last_missing)
{
    int before = *len;
    if (!append(out, len, size, comp, n))
        return false;
    if (exists(out))
        return true;
    static char found[PATH_BUF_SIZE];
    out[before] = 0;
    bool ok = find_in_folder(out, comp, n, found);
    *len = before;
    if (ok)
        return append(out, len, size, found, std::strlen(found));
    if (!last)
        return false;
    *last_missing = true;
    return append(out, len, size, comp, n);
}

bool resolve_name(const char* name, char* out, int size, bool* last_missing)
{
    int len = 0;
    *last_missing = false;
    out[0] = 0;
    const char* p = name;
    while (*p != 0) {
        if (*p == '/') {
            if (!append(out, &len, size, p, 1))
                return false;
            p++;
            continue;
        }
        size_t n = std::strcspn(p, "/");
        if (!resolve_component(out, &len, size, p, n, p[n] == 0, last_missing))
            return false;
        p += n;
    }
    return len > 0;
}

bool written_name(const char* name, char* out, int size)
{
    if (name[0] == 0)
        return false;
    if (exists(name)) {
        if (std::strlen(name) >= static_cast<size_t>(size))
            return false;
        std::strcpy(out, name);
        return true;
    }
    bool last_missing;
    return resolve_name(name, out, size, &last_missing);
}

bool folder_of(const char* path, char* out, int size)
{
    const char* slash = std::strrchr(path, '/');
    size_t n = slash == nullptr ? 1 : slash == path ? 1 : static_cast<size_t>(slash - path);
    if (n >= static_cast<size_t>(size))
        return false;
    std::memcpy(out, slash == nullptr ? "." : path, n);
    out[n] = 0;
    return true;
}

bool link_target(const char* path, char* out, int size)
{
    static char text[BESIDE_PATH_SIZE];
    ssize_t n = readlink(path, text, sizeof text - 1);
    if (n < 0)
        return false;
    text[n] = 0;
    const char* slash = std::strrchr(path, '/');
    size_t folder = text[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
    if (folder + static_cast<size_t>(n) + 1 > static_cast<size_t>(size))
        return false;
    std::memmove(out, path, folder);
    std::memcpy(out + folder, text, static_cast<size_t>(n) + 1);
    return true;
}

bool resolve_not_there(const char* path, char* out, int size)
{
    static char folder[BESIDE_PATH_SIZE];
    if (!folder_of(path, folder, sizeof folder) || realpath(folder, out) == nullptr)
        return false;
    const char* slash = std::strrchr(path, '/');
    const char* last = slash == nullptr ? path : slash + 1;
    size_t len = std::strlen(out);
    const char* sep = out[len - 1] == '/' ? "" : "/";
    int n = std::snprintf(out + len, static_cast<size_t>(size) - len, "%s%s", sep, last);
    return n >= 0 && len + static_cast<size_t>(n) < static_cast<size_t>(size);
}

int open_write_fd(const char* name)
{
    static char path[PATH_BUF_SIZE];
    if (!written_name(name, path, sizeof path))
        return -1;
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

bool file_could_write(const char* name)
{
    static char path[PATH_BUF_SIZE];
    if (!written_name(name, path, sizeof path))
        return false;
    struct stat st;
    if (stat(path, &st) == 0)
        return !S_ISDIR(st.st_mode) && access(path, W_OK) == 0;
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        return access(".", W_OK | X_OK) == 0;
    slash[slash == path ? 1 : 0] = 0;
    return access(path, W_OK | X_OK) == 0;
}

FileId file_id_of(const struct stat& st)
{
    return FileId{static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino)};
}

bool fd_is_file(int fd, FileId id)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    FileId f = file_id_of(st);
    return f.dev == id.dev && f.ino == id.ino;
}

static bool id_of(const char* path, FileId* id)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    *id = file_id_of(st);
    return true;
}

bool write_name_id(const char* name, FileId* id)
{
    static char path[PATH_BUF_SIZE];
    return written_name(name, path, sizeof path) && id_of(path, id);
}

bool read_name_id(const char* name, FileId* id)
{
    if (name[0] == 0)
        return false;
    if (id_of(name, id))
        return true;
    static char path[PATH_BUF_SIZE];
    bool last_missing;
    return errno == ENOENT && resolve_name(name, path, sizeof path, &last_missing) &&
           !last_missing && id_of(path, id);
}

// Whether name, resolved for writing, is a regular file.
static bool written_is_regular(const char* name)
{
    static char path[PATH_BUF_SIZE];
    struct stat st;
    return written_name(name, path, sizeof path) && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool same_file(const char* written, const char* read)
{
    FileId a, b;
    return written_is_regular(written) && write_name_id(written, &a) && read_name_id(read, &b) &&
           a.dev == b.dev && a.ino == b.ino;
}
