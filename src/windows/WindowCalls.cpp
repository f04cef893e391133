/*
 * Hands out the single program-wide TWindowCalls, built on the first call.
 */
#include "windows/WindowCalls.h"

TWindowCalls& WindowCalls() {
  static TWindowCalls calls;
  return calls;
}
