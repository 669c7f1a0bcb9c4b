// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace pellarino {

enum class TConvertResult { Ok, Failed, TimedOut, Cancelled, NoConverter };

// Draws metafile bytes as pixels of width × height in the converter executable
// (pellarino-metafile), started beside the game (posix_spawn; on Windows CreateProcess into a
// job object), never by forking the game: the parsers trust their input, and a damaged file
// that crashes or loops in them costs that process only. It gets the bytes on its standard
// input and nothing else of the game's, and answers on its standard output as the decoder
// helpers do (DecoderWire.h: an answer with its pixels behind it), which answer holds unread;
// it is killed after timeoutMs, or as soon as cancel turns true. Safe on any thread.
TConvertResult ConvertEmf(const std::string& emf, int width, int height, int timeoutMs, std::string& answer,
                          const std::atomic<bool>* cancel = nullptr);
TConvertResult ConvertWmf(const std::string& wmf, int width, int height, int timeoutMs, std::string& answer,
                          const std::atomic<bool>* cancel = nullptr);

// Both of the above: runs the converter for one kind ("emf" or "wmf").
TConvertResult RunMetafileConverter(const char* kind, const std::string& bytes, int width, int height, int timeoutMs,
                                    std::string& answer, const std::atomic<bool>* cancel);

// The converter's file name: pellarino-metafile, on Windows with ".exe".
extern const char* const kMetafileConverterName;

// The converter used: by default pellarino-metafile in the running program's own folder.
// Tests, benchmarks and fuzz targets, which run from other folders, name it here before any
// picture is loaded.
void SetMetafileConverterPath(std::string path);
std::string MetafileConverterPath();

} // namespace pellarino
