// The maker's pack tool: create, list, extract and verify packs, in any file that holds one
// (a pack appended to a program included). Each command prints its result to out, its
// problems to err, and answers the process exit status (0 all well, 1 a problem).
#pragma once

#include <cstdio>

namespace packtool {

int createPack(const char* folder, const char* output, std::FILE* out, std::FILE* err);
int listPack(const char* pack, std::FILE* out, std::FILE* err);
int extractPack(const char* pack, const char* target, std::FILE* out, std::FILE* err);
int verifyPack(const char* pack, std::FILE* out, std::FILE* err);

}  // namespace packtool
