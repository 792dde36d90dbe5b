// ExecUnzip on libzip.
#include "zrplatform/zipdll.h"

#include <zip.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zrplatform/paths.h"

namespace {

std::string FilePart(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

extern "C" int ExecUnzip(const char* archive, const char* output) {
    if (!archive || !output || !*archive || !*output) return 1;
    const std::string from = zrm::map_path(archive), to = zrm::map_path(output);
    int error = 0;
    zip_t* z = zip_open(from.c_str(), ZIP_RDONLY, &error);
    if (!z) return 2;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    const std::string wanted = FilePart(to);
    zip_int64_t pick = -1;
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        if (name && zrm::equal_nocase(FilePart(name), wanted)) {
            pick = i;
            break;
        }
    }
    if (pick < 0 && n == 1) pick = 0;
    zip_stat_t st;
    if (pick < 0 || zip_stat_index(z, static_cast<zip_uint64_t>(pick), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        st.size > zrm::kUnzipMaxBytes) {
        zip_close(z);
        return 3;
    }
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(pick), 0);
    if (!f) {
        zip_close(z);
        return 4;
    }
    const std::string work = to + ".unzip";
    FILE* out = std::fopen(work.c_str(), "wb");
    int rc = out ? 0 : 5;
    std::vector<char> buf(65536);
    zip_uint64_t total = 0;
    while (rc == 0) {
        const zip_int64_t got = zip_fread(f, buf.data(), buf.size());
        if (got < 0) rc = 6;
        if (got <= 0) break;
        total += static_cast<zip_uint64_t>(got);
        // The stated size is the cap's measure; the data itself must keep to it.
        if (total > st.size || std::fwrite(buf.data(), 1, static_cast<size_t>(got), out) != static_cast<size_t>(got))
            rc = 7;
    }
    zip_fclose(f);
    zip_close(z);
    if (out && std::fclose(out) != 0 && rc == 0) rc = 8;
    if (rc == 0 && std::rename(work.c_str(), to.c_str()) != 0) rc = 9;
    if (rc != 0) std::remove(work.c_str());
    return rc;
}
