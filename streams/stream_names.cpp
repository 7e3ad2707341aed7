// The stream-name registry.
#include "streams/stream_names.h"

#include "literals/descramble.h"
#include "text/primitives.h"

// Keeps display names in a fixed table that fills from slot 99 down to slot 0; names are
// descrambled on registration, so a lookup only compares handles and copies text.
NameSlot stream_name_slots[NAME_SLOTS];

void register_stream_name(platform::Handle handle, TextArg name) {
    CodeText room;
    const char* readable = plain_text_of(descramble_literal(name), room);
    for (int32_t slot = NAME_SLOTS - 1; slot >= 0; --slot) {
        if (stream_name_slots[slot].handle == nullptr) {
            // A null handle leaves the slot free, so the next registration overwrites its name.
            stream_name_slots[slot].handle = handle;
            txt_copy_max(stream_name_slots[slot].name, readable, NAME_CHARS);
            return;
        }
    }
}

void lookup_stream_name(platform::Handle handle, char* out) {
    out[0] = '\0';
    // The lowest matching slot holds the latest registration; it is copied last.
    for (int32_t slot = NAME_SLOTS - 1; slot >= 0; --slot) {
        if (stream_name_slots[slot].handle == handle) txt_copy(out, stream_name_slots[slot].name);
    }
}
