// The page's built-in synthesizer: FluidSynth compiled to WebAssembly (the js-synthesizer package)
// with the General MIDI SoundFont TimGM6mb, started at the first press (browsers start sound only
// after one).
const kSoundFont = 'TimGM6mb.sf2';

export class Synth {
  constructor() { this.synth = null; this.starting = null; this.context = null; this.analyser = null; this.sound = null; }

  // The SoundFont's bytes, fetched once whoever asks first (Start, or the page when it is idle);
  // then the service worker is told to keep the browser's copy for offline use.
  soundFont() {
    this.sound ??= fetch(kSoundFont).then((response) => {
      if (!response.ok) throw new Error(`${kSoundFont}: ${response.status} ${response.statusText}`);
      return response.arrayBuffer();
    }).then((bytes) => {
      navigator.serviceWorker?.ready.then((registration) => registration.active?.postMessage({ keep: kSoundFont }));
      return bytes;
    });
    this.sound.catch(() => { this.sound = null; });  // a failed fetch is tried again at the next Start
    return this.sound;
  }

  start() {
    if (this.starting) return this.starting;
    this.starting = (async () => {
      await JSSynth.waitForReady();
      // FluidSynth says at every start that a file test is a stub in the browser: quiet while it
      // starts, and after it only its errors speak, so that a real one stands out.
      JSSynth.disableLogging(JSSynth.LogLevel.Error);
      this.context = new AudioContext({ latencyHint: 'interactive' });
      const synth = new JSSynth.Synthesizer();
      synth.init(this.context.sampleRate);
      const node = synth.createAudioNode(this.context, 1024);
      this.analyser = this.context.createAnalyser();
      node.connect(this.analyser);
      this.analyser.connect(this.context.destination);
      await synth.loadSFont(await this.soundFont());
      JSSynth.disableLogging(JSSynth.LogLevel.Warning);
      this.synth = synth;
    })().catch((error) => { this.failure = String(error); });
    return this.starting;
  }

  resume() {
    this.start();
    this.context?.resume();
  }

  ready() { return this.synth !== null; }

  send(status, d1, d2) {
    const s = this.synth;
    if (!s) return;
    const channel = status & 0x0f;
    switch (status & 0xf0) {
      case 0x80: s.midiNoteOff(channel, d1); break;
      case 0x90: if (d2 > 0) s.midiNoteOn(channel, d1, d2); else s.midiNoteOff(channel, d1); break;
      case 0xa0: s.midiKeyPressure(channel, d1, d2); break;
      case 0xb0: s.midiControl(channel, d1, d2); break;
      case 0xc0: s.midiProgramChange(channel, d1); break;
      case 0xd0: s.midiChannelPressure(channel, d1); break;
      case 0xe0: s.midiPitchBend(channel, d1 | (d2 << 7)); break;
      default: break;
    }
  }

  // The loudness of what sounds now (root mean square of the last samples), for the tests.
  level() {
    if (!this.analyser) return 0;
    const samples = new Float32Array(this.analyser.fftSize);
    this.analyser.getFloatTimeDomainData(samples);
    return Math.sqrt(samples.reduce((sum, v) => sum + v * v, 0) / samples.length);
  }
}
