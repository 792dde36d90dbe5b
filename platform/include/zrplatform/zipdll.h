// The archive library's one call: the file of an archive that the caller
// names, unpacked to the caller's path.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Unpacks from the ZIP archive the entry named like the output's file part
// (compared without case), else the archive's only entry, to `output`
// (Windows or Linux paths). 0 on success; nonzero when the archive cannot be
// read, holds no such entry, the entry is larger than the cap or cannot be
// written. The output appears whole or not at all.
int ExecUnzip(const char* archive, const char* output);

#ifdef __cplusplus
}

namespace zrm {
// The largest entry ExecUnzip unpacks.
constexpr unsigned long long kUnzipMaxBytes = 64ull * 1024 * 1024;
}  // namespace zrm
#endif
