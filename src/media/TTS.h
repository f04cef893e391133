// Spoken texts through the external speech program "Tts.exe" that lies in
// the program (current) folder. The program is handed a request file,
// "tts.txt" (FF FE, then UTF-16LE: the text, CR LF, the full path of the sound
// file to make, no line end after it), and answers with that sound file or
// with "error.txt", whose first line (code page 1251) is the reason.
#pragma once

#include <functional>
#include <string>

// How long a request may take before it is given up.
constexpr int kSpeechTimeoutMs = 60000;

// Called between the polls of the wait (about every 20 ms); false gives the
// request up at once. A window passes one that keeps its events going.
using TSpeechWait = std::function<bool()>;

// Makes OutputFile (program path) speak Text (code page 1251). ErrorText is
// empty on success, otherwise the reason (code page 1251). The call waits in
// the calling thread until the speech program has finished, at most
// timeoutMs or until keepWaiting says no; a speech program still running
// then is ended. An OutputFile that exists already is kept until the speech
// program has put the new one in its place, so a failed request leaves it as
// it was. One request runs at a time per program folder; another one waits
// for it, within the same limits.
void TextToSpeech(const std::string& Text, const std::string& OutputFile, std::string& ErrorText,
                  int timeoutMs = kSpeechTimeoutMs, const TSpeechWait& keepWaiting = {});

// The ErrorText of a request that keepWaiting gave up (code page 1251).
std::string SpeechCancelledText();

// S without each of the characters " * + / : < > ? \ | (everything else,
// letters of any alphabet included, stays in order).
std::string StripFileNameChars(const std::string& S);
