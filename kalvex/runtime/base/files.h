// The thin file layer under the checkpoint, digit, validation and swap-file
// code: every file is named by a wide path and reached through the C library's
// buffered streams. A failure the user can fix (a missing disk, a locked file)
// prints a red message and waits for ENTER, then the operation is tried again,
// for ever; a failure that cannot be repaired from the console is a fatal stop.
//
// Paths reach the C library as copies in the user's character set
// (kmb_STR_w_to_a_heap), freed after the call.
#pragma once

#include <cstdint>
#include <cstdio>

struct kmb_Heap;

struct kmb_File {
    // Copy of the file's wide path, from the heap given to open or create (the
    // C heap when none); null when the record holds no file.
    wchar_t* path = nullptr;
    std::FILE* stream = nullptr;
};

// Open for binary reading ("rb"); 0 ok, 1 failed (the path copy is freed).
int kmb_FIL_try_open(kmb_Heap* heap, kmb_File& file, const wchar_t* path);
// kmb_FIL_try_open until it succeeds, with the open-failure message and a
// pause before each re-attempt.
void kmb_FIL_open(kmb_Heap* heap, kmb_File& file, const wchar_t* path);
// Create or truncate for binary reading and writing ("wb+"); 0 ok, 1 failed.
int kmb_FIL_try_create(kmb_Heap* heap, kmb_File& file, const wchar_t* path);
// kmb_FIL_try_create until it succeeds, with the create-failure message.
void kmb_FIL_create(kmb_Heap* heap, kmb_File& file, const wchar_t* path);

// Nothing for a null record or one without a path; a failed close is the fatal
// stop "Unable to close file.". The path copy is freed.
void kmb_FIL_close(kmb_File* file);
// As kmb_FIL_close, then the file is deleted.
void kmb_FIL_close_remove(kmb_File* file);
// Closes ignoring errors, deletes the file, frees the path copy.
void kmb_FIL_close_delete(kmb_File* file);

// Absolute position from the start; a failure prints the error number, then
// the fatal stop "Unable to move file pointer.".
void kmb_FIL_seek(kmb_File& file, std::uint64_t position);
// One block read; the count as the C library returns it.
std::uint64_t kmb_FIL_read(kmb_File& file, void* buffer, std::uint64_t bytes);

// True when the file can be opened for binary reading.
bool kmb_FIL_exists(const wchar_t* path);
// Whether the file at path holds exactly bytes (count of them) and nothing
// more, read back from the disk in pieces: for a file the run writes from a
// text it keeps whole (the validation file).
bool kmb_FIL_holds_bytes(const wchar_t* path, const void* bytes, std::uint64_t count);
// Delete; the result is ignored.
void kmb_FIL_remove(const wchar_t* path);
// Mode 0775; the result is ignored.
void kmb_FIL_make_directory(const wchar_t* path);
// Rename until it succeeds, with the rename-failure message and a pause.
void kmb_FIL_rename(const wchar_t* old_path, const wchar_t* new_path);

// 0 when a test file can be created in the directory (and is removed again),
// 1 otherwise. The test file is created exclusively, so a file of the user's
// that happens to carry its name is never truncated or deleted.
// When a file of that name exists already, numbered names are tried instead
// ("pathcheck1.ksf" and on). On 1, errno tells why the test file could not
// be made.
int kmb_FIL_path_writable(kmb_Heap* heap, const wchar_t* directory);
// The name of the test file.
inline constexpr const wchar_t* kmb_FIL_probe_name = L"pathcheck.ksf";

// The file's length by probing single-byte reads (the file is opened with
// re-attempt).
std::uint64_t kmb_FIL_size(const wchar_t* path);

// The text as little-endian 16-bit units (each character cut to its low 16
// bits, no byte-order mark, no terminator); returns the characters written.
std::uint64_t kmb_FIL_write_text16(kmb_Heap* heap, kmb_File& file, const wchar_t* text);
// Up to count units widened into buffer (the rest of buffer zero); returns the
// characters read.
std::uint64_t kmb_FIL_read_text16(kmb_Heap* heap, kmb_File& file, wchar_t* buffer, std::uint64_t count);

// L"errno: ", the C library's current error number, L"\n".
void kmb_FIL_print_errno();

// Seams for tests: the C library's fopen and rename by default. Tests replace
// them to make opens, creates and renames fail and watch the re-attempts.
using kmb_FIL_fopen_function = std::FILE* (*)(const char* path, const char* mode);
extern kmb_FIL_fopen_function kmb_FIL_fopen;
using kmb_FIL_rename_function = int (*)(const char* old_path, const char* new_path);
extern kmb_FIL_rename_function kmb_FIL_rename_call;
