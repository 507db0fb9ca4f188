#pragma once

// Counts the GL calls a program linked with this layer makes, and which state calls only repeat
// what the context already held. The layer defines the GL entry points the GL device uses and
// passes each call on to the driver, keeping a model of the state set so far: the bound texture
// unit, matrix mode, texture and buffer bindings, and the modelview (lights and clip planes
// are taken through it). One context per process.

#include <cstdint>
#include <map>
#include <string>

struct GlCallCounts {
    uint64_t calls = 0;      // every GL call
    uint64_t stateCalls = 0; // calls that set state (not draws, clears, uploads, queries)
    uint64_t redundant = 0;  // state calls that set what was already set
    std::map<std::string, uint64_t> callsByName, redundantByName;
};

// Starts counting from zero (the model of the context's state is kept).
void StartGlCallCount();
// Stops counting; calls still pass through and keep the model up to date.
void StopGlCallCount();
[[nodiscard]] const GlCallCounts& GetGlCallCounts();
// Forgets the model: the next state call of each kind counts as new (a new context).
void ForgetGlCallModel();
// Off: calls pass straight through, neither counted nor modelled (for timing frames that leave
// GL as they found it, so the model stays true).
void SetGlCallTracking(bool on);
