/*
 * Gives a test its own folder and a temporary change of the current directory, both undone by
 * destructors. A test using both should declare the TempDir first: the ChangeDir is then destroyed
 * first, and the process has left the folder before it is removed.
 */
#pragma once
// A temporary folder per test, removed afterwards.
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>
#include <random>
#include <string>
#include <string_view>

struct TempDir {
    std::filesystem::path path;

    // A new folder of a name nobody else has taken, on every host.
    TempDir() {
        // Static, so folders made later in the same run draw further names from one seeded
        // sequence.
        static std::mt19937_64 names{std::random_device{}()};
        std::filesystem::path base = std::filesystem::temp_directory_path();
        for (;;) {
            path = base / ("velmir-test-" + std::to_string(names() % 1000000000u));
            std::error_code error;
            // For a folder that already exists this returns false without an error, and the loop
            // draws another name. A real error aborts, since retrying could go on forever.
            if (std::filesystem::create_directory(path, error)) break;
            if (error) std::abort();
        }
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    }
    ~TempDir() {
        std::error_code ignored;
        // A test may have made the folder read-only, which would stop remove_all. Errors are
        // ignored because a destructor must not throw.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(std::string_view name) const { return (path / name).string(); }

    void write(std::string_view name, std::string_view bytes) const {
        std::ofstream f(path / name, std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string read(std::string_view name) const {
        std::ifstream f(path / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    bool exists(std::string_view name) const { return std::filesystem::exists(path / name); }
    // Names of everything in the folder, sorted, joined by blanks.
    std::string listing() const {
        std::string names;
        std::vector<std::string> all;
        for (const auto& e : std::filesystem::directory_iterator(path)) all.push_back(e.path().filename().string());
        std::sort(all.begin(), all.end());
        for (const auto& n : all) names += (names.empty() ? "" : " ") + n;
        return names;
    }
};

// Changes the current directory for one test.
struct ChangeDir {
    // Initialized before the constructor body runs, so it holds the directory from before the
    // change.
    std::filesystem::path saved = std::filesystem::current_path();
    explicit ChangeDir(const std::filesystem::path& to) { std::filesystem::current_path(to); }
    ~ChangeDir() { std::filesystem::current_path(saved); }
};
