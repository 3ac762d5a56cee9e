#pragma once

// Whether a PulseAudio server (PulseAudio itself or PipeWire's pulse server) takes connections where every
// libpulse client looks for one first: PULSE_SERVER, else the user's runtime directory. Only looks: a unix
// socket is tried without waiting, any other server address is taken as answering.
bool pulseServerAnswers();
