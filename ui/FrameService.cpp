/*
 * Holds one pointer to the installed frame, which instance() hands out without owning it.
 */
#include "ui/FrameService.h"

namespace talomir {
namespace {
FrameService* current = nullptr;
}

FrameService* FrameService::instance() { return current; }
void FrameService::install(FrameService* frame) { current = frame; }
void FrameService::uninstall(FrameService* frame) {
  // A frame that was already replaced leaves its successor installed.
  if (current == frame) current = nullptr;
}

}  // namespace talomir
