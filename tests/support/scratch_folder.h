// Where the tests put their temporary files: the folder named by TMPDIR, else /tmp, so that a
// run with TMPDIR set to a fresh folder shows everything a test left behind.
#pragma once

#include <filesystem>
#include <string>

// The template "FOLDER/PREFIX-XXXXXX" for mkstemp or mkdtemp, FOLDER being the folder for
// temporary files.
std::string temporary_template(const std::string& prefix);

// A fresh folder for temporary files, removed with everything in it when the object ends,
// whatever the test's outcome. Aborts the test process when no folder can be made.
class Scratch_folder {
  public:
    explicit Scratch_folder(const std::string& prefix = "sparsecol-scratch");
    ~Scratch_folder();
    Scratch_folder(const Scratch_folder&) = delete;
    Scratch_folder& operator=(const Scratch_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of a name inside the folder.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};
