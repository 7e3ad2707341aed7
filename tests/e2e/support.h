// What the end-to-end suites share: which emulator runs the program, and
// input files whose offset tells what the next reader gets.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

// Any emulator: Wine for the Windows program, qemu-user for a cross build.
inline bool running_under_emulator() { return getenv("POINTREC_WRAPPER") != nullptr; }

// Wine runs the Windows program, whose consoles, handles and signals are
// Wine's own; qemu-user passes a Linux program's system calls and signals through.
inline bool running_under_wine() {
    const char* wrapper = getenv("POINTREC_WRAPPER");
    return wrapper != nullptr && std::string(wrapper).find("wine") != std::string::npos;
}

// The name under which a Windows program under Wine finds a Unix path (on Wine's Z: drive).
inline std::string wine_path(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

// A file of the given bytes, opened for reading; removed when done.
struct InputFile {
    std::string path;
    int descriptor;

    explicit InputFile(const std::string& content) {
        char name[] = "/tmp/pointrec-input-XXXXXX";
        descriptor = mkstemp(name);
        path = name;
        EXPECT_EQ(write(descriptor, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        lseek(descriptor, 0, SEEK_SET);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() {
        close(descriptor);
        unlink(path.c_str());
    }
    off_t offset() const { return lseek(descriptor, 0, SEEK_CUR); }
    // What the next reader of the file gets, from where the program left it.
    std::string rest() const {
        std::string bytes;
        char chunk[65536];
        for (ssize_t got; (got = read(descriptor, chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
        return bytes;
    }
};

// The whole content of a file; empty when it cannot be opened.
inline std::string file_content(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, got);
        std::fclose(file);
    }
    return bytes;
}
