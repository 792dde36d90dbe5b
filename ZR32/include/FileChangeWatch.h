// Whether any of a few files may have changed since a moment: a watch on
// each file's folder, asked without waiting. What another program writes,
// renames or removes there is known as soon as its call has returned, so a
// caller may keep what it read from the files while Unchanged() holds.
#pragma once

#include <string>
#include <utility>
#include <vector>

class FileChangeWatch {
public:
    FileChangeWatch() = default;
    ~FileChangeWatch();
    FileChangeWatch(const FileChangeWatch&) = delete;
    FileChangeWatch& operator=(const FileChangeWatch&) = delete;

    // Starts a new watch with no file in it: what it held is forgotten.
    void Restart();
    // Adds a file (an absolute path; it may be missing). False when the
    // file cannot be watched to the letter (a link on the way, a folder
    // that is gone, a file system whose changes by others are not told
    // here): the watch is then off until the next Restart.
    bool Add(const std::string& path);
    // True while no watched file may have changed since it was added.
    // False after any doubt (events lost, a watched folder moved or
    // removed, another process since the watch began): the watch is off.
    bool Unchanged();

private:
    // Folders of earlier watches kept on the descriptor at most.
    static constexpr size_t kMaxFolders = 16;
    void Off();
    void Close();
    // Reads what is queued; false when the descriptor failed.
    bool Drain();

    int fd_ = -1;
    unsigned forks_ = 0;
    bool on_ = false;
    // The watch's files: the folder's watch number and the file's name.
    std::vector<std::pair<int, std::string>> watched_;
    // Every folder watch number the descriptor holds.
    std::vector<int> ever_;
};
