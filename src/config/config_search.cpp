#include "config/config_search.h"

#include "config/config.h"
#include "config/config_search_texts.h"
#include "files/paths.h"
#include "output/report.h"
#include "platform/host.h"
#include "settings/settings.h"

using namespace config_search_text;

namespace {

// A host path the program holds as text, NUL-terminated for the host calls
// (a full HostPath, one that did not fit, stays full and names nothing).
struct HostName {
    char bytes[files::kHostPathBytes];
    explicit HostName(std::string_view path) {
        std::size_t n = path.size() < HostPath::capacity ? path.size() : HostPath::capacity;
        path.copy(bytes, n);
        bytes[n] = '\0';
    }
};

// Makes the folder and whatever of its parents is missing.
bool make_folders(std::string_view folder) {
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && !files::is_separator_at(folder, i)) continue;
        HostName part(folder.substr(0, i));
        if (platform::file_kind(part.bytes) == platform::FileKind::Missing && !platform::make_directory(part.bytes))
            return false;
    }
    return platform::file_kind(HostName(folder).bytes) == platform::FileKind::Directory;
}

// An installed program (the package, cmake --install) has its documents
// beside its folder: <prefix>/bin/velmir and <prefix>/share/doc/velmir/. A
// build folder has none.
bool program_is_installed() {
    HostPath file;
    if (!platform::program_file(file)) return false;
    HostPath docs(file.view().substr(0, files::directory_length(file)));
    docs.append(installed_documents);
    char host[files::kHostPathBytes];
    return !docs.full() && files::resolve_path(docs, host, sizeof host) &&
           platform::file_kind(host) == platform::FileKind::Directory;
}

// VELMIR.CFG in the user's own folder, which is made if missing; empty,
// with the reason on the console, when there is none.
HostPath user_tool_config_path() {
    HostPath folder = user_config_folder();
    if (folder.empty()) {
        console_line(no_user_folder);
        return {};
    }
    if (!make_folders(folder)) {
        HostPath why(folder_not_made_before);
        why.append(folder);
        why.append(folder_not_made_after);
        console_line(why);
        return {};
    }
    return files::join_path(folder, tool_config_name);
}

// A file is replaced by a new one beside it: the file and its folder must
// both take a write.
bool may_replace(std::string_view path) {
    char host[files::kHostPathBytes];
    if (!files::resolve_path(path, host, sizeof host) || !platform::is_writable(host)) return false;
    std::size_t folder = files::directory_length(host);
    if (folder == 0) return platform::is_writable(".");
    host[folder] = '\0';
    return platform::is_writable(host);
}

}  // namespace

HostPath user_config_folder() {
    HostPath base;
    if (!platform::user_config_directory(base)) return {};
    HostPath folder = files::join_path(base, user_folder_name);
    // A folder name that does not fit names no folder at all.
    if (folder.full()) return {};
    return folder;
}

bool search_config_file(std::string_view name, HostPath& found, std::string_view user_folder) {
    found.clear();
    HostPath in_user_folder;
    if (!user_folder.empty()) in_user_folder = files::join_path(user_folder, name);
    if (files::is_regular_file(name)) {
        found = name;
    } else {
        HostPath candidate(files::program_directory());
        candidate.append(name);
        if (!files::program_directory().empty() && files::is_regular_file(candidate)) {
            found = candidate;
        } else if (!in_user_folder.empty() && !in_user_folder.full() && files::is_regular_file(in_user_folder)) {
            found = in_user_folder;
        } else {
            HostPath entry;
            for (int i = 0; found.empty() && platform::path_entry(i, entry); ++i) {
                candidate = files::join_path(entry, name);
                if (files::is_regular_file(candidate)) found = candidate;
            }
        }
    }
    if (found.empty()) return true;
    found = files::full_path(found);
    return !found.empty();
}

bool find_tool_config(HostPath& found) { return search_config_file(tool_config_name, found, user_config_folder()); }

bool find_terminal_config(HostPath& found) { return search_config_file(terminal_config_name, found); }

bool tool_config_is_current() { return tool_config.version == tool_version; }

// An installed program makes no file in its own folder, also for root: the
// file would be every user's, and the package would not know it.
HostPath new_tool_config_path() {
    HostPath directory = files::program_directory();
    // An unknown program directory leaves the current one in its place.
    if (!program_is_installed() && platform::is_writable(directory.empty() ? "." : HostName(directory).bytes)) {
        HostPath path(directory);
        path.append(tool_config_name);
        return path;
    }
    return user_tool_config_path();
}

// An outdated VELMIR.CFG that the user may not replace (another user's,
// found through PATH) would make every run ask the questions and fail: the
// answers go to the user's own folder, where the next run finds them first.
bool settle_update_target(std::string_view found, HostPath& target) {
    target = found;
    if (may_replace(found)) return true;
    target = user_tool_config_path();
    if (target.empty()) return false;
    if (target.view() != found && files::is_regular_file(target)) {
        FileReport read = read_tool_config(target);
        show_report(read);
        if (!read.ok()) return false;
        if (tool_config_is_current()) {
            target.clear();
            return true;
        }
    }
    return true;
}
