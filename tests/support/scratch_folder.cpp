/*
 * Makes uniquely named temporary folders and deletes them with their owning object.
 */
#include "support/scratch_folder.h"

#include <cstdlib>
#include <system_error>

std::string temporary_template(const std::string& prefix) {
    return (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
}

Scratch_folder::Scratch_folder(const std::string& prefix) {
    std::string pattern = temporary_template(prefix);
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
}

Scratch_folder::~Scratch_folder() {
    // With an error code, remove_all reports file system failures there instead of throwing from
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
