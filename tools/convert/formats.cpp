#include "formats.h"

#include <algorithm>
#include <charconv>
#include <string>

const char* format_name(Format format) {
    switch (format) {
    case Format::snap: return "snap";
    case Format::mtx: return "mtx";
    case Format::metis: return "metis";
    case Format::plain: return "plain";
    }
    return "?";
}

std::optional<Format> format_named(std::string_view name, bool& is_auto) {
    is_auto = name == "auto";
    for (const Format format : {Format::snap, Format::mtx, Format::metis, Format::plain})
        if (name == format_name(format)) return format;
    return std::nullopt;
}

static std::string lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

static bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

static bool is_comment(std::string_view first_field) { return first_field[0] == '#' || first_field[0] == '%'; }

[[noreturn]] static void fail(uint64_t line, std::string what) { throw Input_error{line, std::move(what)}; }

// An integer field, or an error naming what it should have been.
static int64_t integer(std::string_view field, uint64_t line, const char* what) {
    int64_t value = 0;
    switch (parse_integer(field, value)) {
    case Parsed::ok: return value;
    case Parsed::not_integer: fail(line, std::string(what) + " " + quoted(field) + " is not an integer");
    case Parsed::too_large: fail(line, std::string(what) + " " + quoted(field) + " does not fit in 64 bits");
    }
    return value;
}

// A vertex number of a numbered format, within 1..n.
static uint64_t vertex(std::string_view field, uint64_t n, uint64_t line, const char* what) {
    const int64_t value = integer(field, line, what);
    if (value < 1 || static_cast<uint64_t>(value) > n)
        fail(line, std::string(what) + " " + std::to_string(value) + " is outside 1.." + std::to_string(n));
    return static_cast<uint64_t>(value);
}

// A count of a header (vertices, edges, entries): a non-negative integer.
static uint64_t count(std::string_view field, uint64_t line, const char* what) {
    const int64_t value = integer(field, line, what);
    if (value < 0) fail(line, std::string(what) + " " + std::to_string(value) + " is negative");
    return static_cast<uint64_t>(value);
}

static uint64_t vertex_count(std::string_view field, uint64_t line, const char* what) {
    const uint64_t n = count(field, line, what);
    if (n > most_vertices)
        fail(line, std::string(what) + " " + std::to_string(n) + " is above the limit of " +
                       std::to_string(most_vertices) + " vertices");
    return n;
}

// ---- detection ----

namespace {

struct Metis_header {
    uint64_t n = 0;
    uint64_t m = 0;
    bool sizes = false;          // each vertex line begins with a vertex size
    uint64_t vertex_weights = 0; // then this many vertex weights
    bool edge_weights = false;   // each neighbour is followed by an edge weight
};

// The METIS header fields "n m [fmt [ncon]]"; empty when they are not one.
std::optional<Metis_header> metis_header_of(std::string_view line, std::string& why) {
    Fields fields(line);
    std::string_view field[5];
    std::size_t found = 0;
    while (found < 5 && fields.next(field[found])) ++found;
    if (found < 2 || found > 4) {
        why = "the header line needs 2 to 4 fields (n m [fmt [ncon]]), it has " + std::to_string(found == 5 ? 5 + fields.count_rest() : found);
        return std::nullopt;
    }
    int64_t n = 0;
    int64_t m = 0;
    if (parse_integer(field[0], n) != Parsed::ok || n < 0 || static_cast<uint64_t>(n) > most_vertices) {
        why = "the header's vertex count " + quoted(field[0]) + " is not an integer in 0.." + std::to_string(most_vertices);
        return std::nullopt;
    }
    if (parse_integer(field[1], m) != Parsed::ok || m < 0) {
        why = "the header's edge count " + quoted(field[1]) + " is not a non-negative integer";
        return std::nullopt;
    }
    Metis_header header;
    header.n = static_cast<uint64_t>(n);
    header.m = static_cast<uint64_t>(m);
    if (found >= 3) {
        const std::string_view fmt = field[2];
        if (fmt.size() > 3 || fmt.find_first_not_of("01") != std::string_view::npos) {
            why = "fmt " + quoted(fmt) + " is not one of 0, 1, 10, 11, 100, 101, 110, 111";
            return std::nullopt;
        }
        const std::string digits = std::string(3 - fmt.size(), '0') + std::string(fmt);
        header.sizes = digits[0] == '1';
        header.vertex_weights = digits[1] == '1' ? 1 : 0;
        header.edge_weights = digits[2] == '1';
    }
    if (found == 4) {
        int64_t ncon = 0;
        if (parse_integer(field[3], ncon) != Parsed::ok || ncon < 1) {
            why = "ncon " + quoted(field[3]) + " is not a positive integer";
            return std::nullopt;
        }
        if (header.vertex_weights == 0) {
            why = "ncon is given but fmt has no vertex weights";
            return std::nullopt;
        }
        header.vertex_weights = static_cast<uint64_t>(ncon);
    }
    return header;
}

std::vector<std::string_view> complete_lines(Line_reader& in) {
    constexpr std::size_t sample_bytes = 64 << 10;
    constexpr std::size_t sample_lines = 2000;
    std::string_view head = in.look_ahead(sample_bytes);
    const bool all = in.look_ahead_is_all();
    std::vector<std::string_view> lines;
    while (lines.size() < sample_lines) {
        const std::size_t feed = head.find('\n');
        if (feed == std::string_view::npos) {
            if (all && !head.empty()) lines.push_back(head);
            break;
        }
        lines.push_back(head.substr(0, feed));
        head.remove_prefix(feed + 1);
    }
    return lines;
}

// Whether the sample reads as a METIS file and not as an edge list (see detect_format).
bool looks_like_metis(const std::vector<std::string_view>& lines, bool sample_is_all) {
    std::size_t h = 0;
    std::string_view first;
    for (; h < lines.size(); ++h) {
        Fields fields(lines[h]);
        if (!fields.next(first)) continue;
        if (first[0] == '%') continue;
        break;
    }
    if (h == lines.size() || first[0] == '#') return false;
    std::string why;
    const std::optional<Metis_header> header = metis_header_of(lines[h], why);
    if (!header) return false;
    const std::size_t header_fields = Fields(lines[h]).count_rest();
    bool unlike_edge_list = false;
    uint64_t vertex_lines = 0;
    for (std::size_t i = h + 1; i < lines.size(); ++i) {
        Fields fields(lines[i]);
        std::string_view field;
        const bool blank = !fields.next(field);
        if (!blank && field[0] == '#') return false;
        if (!blank && field[0] == '%') continue;
        if (vertex_lines == header->n) {
            if (blank) continue;
            return false;
        }
        ++vertex_lines;
        std::size_t found = 0;
        const bool plain_neighbours = !header->sizes && header->vertex_weights == 0 && !header->edge_weights;
        for (bool more = !blank; more; more = fields.next(field)) {
            ++found;
            int64_t value = 0;
            if (parse_integer(field, value) != Parsed::ok) return false;
            if (plain_neighbours && (value < 1 || static_cast<uint64_t>(value) > header->n)) return false;
        }
        if (found != header_fields) unlike_edge_list = true;
    }
    if (sample_is_all && vertex_lines < header->n) return false;
    return unlike_edge_list;
}

} // namespace

Format detect_format(Line_reader& in, const std::string& path) {
    const std::vector<std::string_view> lines = complete_lines(in);
    if (!lines.empty() && lower(lines[0]).starts_with("%%matrixmarket")) return Format::mtx;
    std::string name = lower(path);
    for (const char* packed : {".gz", ".gzip"})
        if (ends_with(name, packed)) name.resize(name.size() - std::string_view(packed).size());
    if (ends_with(name, ".mtx")) return Format::mtx;
    if (ends_with(name, ".graph") || ends_with(name, ".metis")) return Format::metis;
    if (looks_like_metis(lines, in.look_ahead_is_all())) return Format::metis;
    for (const std::string_view line : lines) {
        Fields fields(line);
        std::string_view field;
        if (!fields.next(field)) continue;
        if (is_comment(field)) return Format::snap;
        int64_t id = 0;
        if (parse_integer(field, id) != Parsed::ok) return Format::snap;
        if (!fields.next(field) || parse_integer(field, id) != Parsed::ok || !fields.at_end()) return Format::snap;
    }
    return Format::plain;
}

// ---- readers ----

[[noreturn]] static void not_an_edge_list(uint64_t line) {
    fail(line, "this looks like a DIMACS file (c and p lines), which sparsecol reads as it is");
}

// SNAP and plain edge lists: two ids a line. SNAP also takes comment lines (# or %) and
// ignores fields after the two ids (weights, timestamps).
static Converted read_edge_list(Line_reader& in, bool snap) {
    Named_edges edges;
    std::string_view line;
    while (in.next(line)) {
        const uint64_t at = in.line_number();
        Fields fields(line);
        std::string_view first;
        if (!fields.next(first)) continue;
        if (is_comment(first)) {
            if (snap) continue;
            fail(at, "a plain edge list has no comment lines (-F snap reads them)");
        }
        std::string_view second;
        if (!fields.next(second)) {
            if (edges.empty() && (first == "c" || first == "p")) not_an_edge_list(at);
            fail(at, "expected two vertex ids, found one field");
        }
        int64_t u = 0;
        int64_t v = 0;
        if (parse_integer(first, u) != Parsed::ok) {
            if (edges.empty() && (first == "c" || first == "p")) not_an_edge_list(at);
            integer(first, at, "vertex id");
        }
        if (parse_integer(second, v) != Parsed::ok) integer(second, at, "vertex id");
        if (!snap && !fields.at_end())
            fail(at, "expected two vertex ids, found more fields (-F snap ignores extra columns)");
        edges.add(u, v);
    }
    Converted converted;
    converted.edges = edges.finish();
    converted.ids_kept = converted.edges.input_ids.empty();
    converted.lines = in.line_number();
    return converted;
}

// Skips comment lines (first field beginning with %) and blank lines; false at the end.
static bool next_data_line(Line_reader& in, std::string_view& line) {
    while (in.next(line)) {
        Fields fields(line);
        std::string_view first;
        if (fields.next(first) && first[0] != '%') return true;
    }
    return false;
}

static void check_real(std::string_view field, uint64_t line) {
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error == std::errc::invalid_argument || end != field.data() + field.size())
        fail(line, "value " + quoted(field) + " is not a number");
}

// Matrix Market coordinate files of a square matrix: entry i j [value] is the edge i-j.
static Converted read_matrix_market(Line_reader& in) {
    std::string_view line;
    if (!in.next(line)) fail(0, "empty file: a Matrix Market file begins with %%MatrixMarket");
    std::string_view word[5];
    {
        Fields fields(line);
        std::size_t found = 0;
        while (found < 5 && fields.next(word[found])) ++found;
        if (found == 0 || lower(word[0]) != "%%matrixmarket")
            fail(1, "not a Matrix Market file: the first line must begin with %%MatrixMarket");
        if (found < 5 || !fields.at_end())
            fail(1, "the header needs five words: %%MatrixMarket matrix coordinate <field> <symmetry>");
    }
    if (lower(word[1]) != "matrix") fail(1, "object " + quoted(word[1]) + " is not supported: only matrix");
    const std::string layout = lower(word[2]);
    if (layout == "array") fail(1, "a dense (array) matrix is not supported: a graph needs the coordinate format");
    if (layout != "coordinate") fail(1, "format " + quoted(word[2]) + " is not coordinate");
    const std::string field = lower(word[3]);
    int values = 0;
    if (field == "pattern") values = 0;
    else if (field == "integer" || field == "real") values = 1;
    else if (field == "complex") values = 2;
    else fail(1, "field " + quoted(word[3]) + " is not pattern, integer, real or complex");
    const std::string symmetry = lower(word[4]);
    if (symmetry != "general" && symmetry != "symmetric" && symmetry != "skew-symmetric" && symmetry != "hermitian")
        fail(1, "symmetry " + quoted(word[4]) + " is not general, symmetric, skew-symmetric or hermitian");

    if (!next_data_line(in, line)) fail(in.line_number(), "the file ends before the size line (rows columns entries)");
    uint64_t n = 0;
    uint64_t entries = 0;
    {
        const uint64_t at = in.line_number();
        Fields fields(line);
        std::string_view size[3];
        for (std::string_view& s : size)
            if (!fields.next(s)) fail(at, "the size line needs three numbers: rows columns entries");
        if (!fields.at_end()) fail(at, "the size line needs three numbers: rows columns entries");
        const uint64_t rows = vertex_count(size[0], at, "row count");
        const uint64_t columns = vertex_count(size[1], at, "column count");
        entries = count(size[2], at, "entry count");
        if (rows != columns)
            fail(at, "the matrix is " + std::to_string(rows) + " x " + std::to_string(columns) +
                         ": only a square matrix is a graph");
        n = rows;
    }
    Numbered_edges edges(n);
    uint64_t read = 0;
    while (next_data_line(in, line)) {
        const uint64_t at = in.line_number();
        if (read == entries)
            fail(at, "more entries than the " + std::to_string(entries) + " of the size line");
        ++read;
        Fields fields(line);
        std::string_view i_field;
        std::string_view j_field;
        fields.next(i_field);
        if (!fields.next(j_field)) fail(at, "an entry needs a row and a column index");
        const uint64_t i = vertex(i_field, n, at, "row index");
        const uint64_t j = vertex(j_field, n, at, "column index");
        for (int k = 0; k < values; ++k) {
            std::string_view value;
            if (!fields.next(value)) fail(at, "the entry has no value (the matrix is " + field + ")");
            if (field == "integer") integer(value, at, "value");
            else check_real(value, at);
        }
        std::string_view extra;
        if (fields.next(extra)) fail(at, "unexpected field " + quoted(extra) + " after the entry (the matrix is " + field + ")");
        edges.add(i, j);
    }
    if (read < entries)
        fail(in.line_number(), "the file ends after " + std::to_string(read) + " of " +
                                   std::to_string(entries) + " entries");
    Converted converted;
    converted.edges = edges.finish(false);
    converted.lines = in.line_number();
    converted.detail = "coordinate " + field + " " + symmetry;
    return converted;
}

// METIS graph files: the header n m [fmt [ncon]], then line i lists the neighbours of vertex i.
static Converted read_metis(Line_reader& in) {
    std::string_view line;
    if (!next_data_line(in, line)) fail(in.line_number(), "the file ends before the header line (n m [fmt [ncon]])");
    const uint64_t header_line = in.line_number();
    std::string why;
    const std::optional<Metis_header> header = metis_header_of(line, why);
    if (!header) fail(header_line, why);
    const uint64_t n = header->n;
    const uint64_t leading = (header->sizes ? 1 : 0) + header->vertex_weights;
    Numbered_edges edges(n);
    uint64_t v = 0;
    while (in.next(line)) {
        const uint64_t at = in.line_number();
        Fields fields(line);
        std::string_view field;
        const bool blank = !fields.next(field);
        if (!blank && field[0] == '%') continue;
        if (v == n) {
            if (blank) continue;
            fail(at, "more vertex lines than the " + std::to_string(n) + " vertices of the header");
        }
        ++v;
        bool more = !blank;
        for (uint64_t k = 0; k < leading; ++k, more = fields.next(field)) {
            if (!more)
                fail(at, "vertex " + std::to_string(v) + " needs " + std::to_string(leading) +
                             " size and weight fields before its neighbours");
            integer(field, at, k == 0 && header->sizes ? "vertex size" : "vertex weight");
        }
        for (; more; more = fields.next(field)) {
            const uint64_t u = vertex(field, n, at, "neighbour");
            if (header->edge_weights) {
                if (!fields.next(field)) fail(at, "neighbour " + std::to_string(u) + " has no edge weight");
                integer(field, at, "edge weight");
            }
            edges.add(v, u);
        }
    }
    if (v < n)
        fail(in.line_number(), "the file ends after " + std::to_string(v) + " of the " + std::to_string(n) +
                                   " vertex lines");
    Converted converted;
    converted.edges = edges.finish(true);
    converted.lines = in.line_number();
    if (converted.edges.one_sided > 0)
        converted.notes.push_back({0, "edges listed at one end only (kept): " +
                                          std::to_string(converted.edges.one_sided)});
    if (converted.edges.edge_count() != header->m)
        converted.notes.push_back({header_line, "the header gives " + std::to_string(header->m) +
                                                    " edges, the file holds " +
                                                    std::to_string(converted.edges.edge_count())});
    std::string fmt = header->sizes ? "vertex sizes" : "";
    if (header->vertex_weights > 0) fmt += std::string(fmt.empty() ? "" : ", ") + std::to_string(header->vertex_weights) + " vertex weights";
    if (header->edge_weights) fmt += std::string(fmt.empty() ? "" : ", ") + "edge weights";
    if (!fmt.empty()) converted.detail = fmt + " skipped";
    return converted;
}

Converted read_input(Line_reader& in, Format format) {
    switch (format) {
    case Format::snap: return read_edge_list(in, true);
    case Format::plain: return read_edge_list(in, false);
    case Format::mtx: return read_matrix_market(in);
    case Format::metis: return read_metis(in);
    }
    return {};
}
