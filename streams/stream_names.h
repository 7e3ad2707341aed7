// The stream-name registry: display names of streams, for messages.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "text/text_arg.h"

inline constexpr int32_t NAME_SLOTS = 100;
inline constexpr int32_t NAME_CHARS = 261;

// A slot is free while its handle is null.
struct NameSlot {
    platform::Handle handle;
    char name[NAME_CHARS + 1];
};

// Slots are taken from the top down and never freed.
extern NameSlot stream_name_slots[NAME_SLOTS];

// Claims the highest free slot; dropped silently when none is free. The
// name is cut to NAME_CHARS characters.
void register_stream_name(platform::Handle handle, TextArg name);

// Room: NAME_CHARS + 1 bytes. The most recent name of handle, or the empty text.
void lookup_stream_name(platform::Handle handle, char* out);
