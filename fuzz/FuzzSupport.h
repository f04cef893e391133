// What the harnesses share: a scratch folder for readers that take a file
// name, and a message sink that swallows what the model says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the input to a file named name in a per-process scratch folder and
// returns its program path.
std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);
// Installs a sink that answers every question with Cancel and shows nothing.
void SilenceMessages();
