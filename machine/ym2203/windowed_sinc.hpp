// Low-pass filters for changing sample rates: a sinc windowed by a Kaiser
// window. The chip's resampler (its coefficient tables, made when the
// program is built) and the export's rate converter both take theirs from
// here.
#pragma once

namespace pc98 {

// Zeroth-order modified Bessel function of the first kind, by its series.
double besselI0(double x);

// The response at t samples from the centre of a low-pass with its
// half-amplitude point at `cutoff` cycles a sample, windowed over
// ±halfWidth samples (0 beyond). beta sets the window's stopband: about
// 80 dB down at 8, 90 dB at 9.
double kaiserSinc(double t, double cutoff, double halfWidth, double beta);

}  // namespace pc98
