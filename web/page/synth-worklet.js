// Loaded into the audio thread after the synthesizer: its log level, set from the page by name.
// FluidSynth says at every SoundFont load that a file test is a stub in the browser: the page quiets
// its errors while it loads the sound, and after that only errors speak, so a real one stands out.
AudioWorkletGlobalScope.brvLogLevel = (synth, level) => AudioWorkletGlobalScope.JSSynth.disableLogging(level);
