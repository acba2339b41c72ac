#pragma once
// A temporary folder per test, removed afterwards.
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <vector>
#include <string>
#include <string_view>

#include <unistd.h>

struct TempDir {
    std::filesystem::path path;

    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmir-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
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
    std::filesystem::path saved = std::filesystem::current_path();
    explicit ChangeDir(const std::filesystem::path& to) { std::filesystem::current_path(to); }
    ~ChangeDir() { std::filesystem::current_path(saved); }
};
