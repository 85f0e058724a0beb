// The solution file. Reads best_vertex_color, best_color_num, max_clique_size, best_clique and
// the length of adjacency_list; writes nothing of the shared state.
#include "driver/solution_file.h"

#include "state/messages.h"
#include "state/shared_state.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// The text with every control character replaced, so that it stays on one comment line.
static std::string one_line(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = '?';
    return line;
}

static std::string temporary_name_beside(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    return folder + ".sparsecol-solution-XXXXXX";
}

static void write_colouring(std::FILE* out, const Settings& settings) {
    std::fprintf(out, "c solution of sparsecol\n");
    std::fprintf(out, "c instance %s\n", one_line(settings.file).c_str());
    if (settings.seed)
        std::fprintf(out, "c seed %u\n", *settings.seed);
    else
        std::fprintf(out, "c seed none (the generator's initial state)\n");
    std::fprintf(out, "c options -t %lld -b %lld -p %d\n", static_cast<long long>(settings.time_limit),
                 static_cast<long long>(settings.bms_ceiling), proportion);
    std::fprintf(out, "s col %llu\n", static_cast<unsigned long long>(best_color_num));
    std::fprintf(out, "b %lld\n", static_cast<long long>(max_clique_size));
    const std::size_t n = adjacency_list.size() - 1;
    for (std::size_t v = 1; v <= n; ++v)
        std::fprintf(out, "l %zu %lld\n", v, static_cast<long long>(best_vertex_color[v] + 1));
    std::fprintf(out, "k %zu\n", best_clique.size());
    for (const int64_t v : best_clique) std::fprintf(out, "q %lld\n", static_cast<long long>(v));
}

static bool fail(const Settings& settings, const std::string& temporary, int error) {
    if (!temporary.empty()) unlink(temporary.c_str());
    explain(settings.solution_file, std::string("cannot write the solution: ") + std::strerror(error));
    return false;
}

bool write_solution(const Settings& settings) {
    std::string temporary = temporary_name_beside(settings.solution_file);
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return fail(settings, "", errno);
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* out = fdopen(fd, "w");
    if (out == nullptr) {
        const int error = errno;
        close(fd);
        return fail(settings, temporary, error);
    }
    write_colouring(out, settings);
    const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    const int error = errno;
    if (std::fclose(out) != 0 || !written) return fail(settings, temporary, written ? errno : error);
    if (std::rename(temporary.c_str(), settings.solution_file.c_str()) != 0) return fail(settings, temporary, errno);
    return true;
}
