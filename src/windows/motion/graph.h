#pragma once
// The position and velocity graph's sampler.
class Vantor;
void SampleGraphPoint(Vantor& app);
