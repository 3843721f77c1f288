// The page's built-in synthesizer: FluidSynth compiled to WebAssembly (the js-synthesizer package)
// on the audio thread, with the General MIDI SoundFont TimGM6mb, started at the first press
// (browsers start sound only after one). It sounds as soon as a small piano (piano.sf2, every
// program of bank 0 as TimGM6mb's grand piano, fetched with the page) is loaded; the full set comes
// after and takes over without a gap: notes sounding keep their piano, the next ones have their
// instruments.
const kSoundFont = 'TimGM6mb.sf2';
const kFirstSound = 'piano.sf2';
const kLogErrors = 1, kLogWarnings = 2;  // FluidSynth's levels: from this one on, quiet

// A classic script, added to the page once.
function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = Object.assign(document.createElement('script'), { src, onload: resolve });
    script.onerror = () => reject(new Error(`${src} could not be loaded`));
    document.head.append(script);
  });
}

export class Synth {
  constructor() {
    this.synth = null; this.starting = null; this.context = null; this.analyser = null; this.sound = null;
    this.first = null;      // the small piano's bytes, fetched once
    this.complete = false;  // the full set is loaded
    this.completing = null;
  }

  static fetchBytes(file) {
    return fetch(file).then((response) => {
      if (!response.ok) throw new Error(`${file}: ${response.status} ${response.statusText}`);
      return response.arrayBuffer();
    });
  }

  firstSound() {
    this.first ??= Synth.fetchBytes(kFirstSound);
    this.first.catch(() => { this.first = null; });
    return this.first;
  }

  // The SoundFont's bytes, fetched once whoever asks first (Start, or the page when it is idle);
  // then the service worker is told to keep the browser's copy for offline use.
  soundFont() {
    this.sound ??= Synth.fetchBytes(kSoundFont).then((bytes) => {
      navigator.serviceWorker?.ready.then((registration) => registration.active?.postMessage({ keep: kSoundFont }));
      return bytes;
    });
    this.sound.catch(() => { this.sound = null; });  // a failed fetch is tried again at the next Start
    return this.sound;
  }

  // Resolves once a press sounds (the small piano at least); `failure` says why when it cannot, and
  // the next call tries again, as does the full set's loading that failed.
  start() {
    if (this.synth) {
      if (!this.complete) this.completing ??= this.loadFullSet(this.synth);
      return this.starting;
    }
    this.starting ??= (async () => {
      this.failure = null;
      this.context ??= new AudioContext({ latencyHint: 'interactive' });
      // The synthesizer renders on the audio thread (an AudioWorklet), never behind the page's
      // drawing; it is loaded there at the first Start, so the page itself loads without it.
      if (typeof JSSynth === 'undefined') await loadScript('js-synthesizer.min.js');
      if (!this.worklet) {
        for (const module of ['libfluidsynth-2.4.6.js', 'js-synthesizer.worklet.min.js', 'synth-worklet.js'])
          await this.context.audioWorklet.addModule(module);
        this.worklet = true;
      }
      const piano = await this.firstSound();  // before the synthesizer: a failed try leaves none behind
      const synth = new JSSynth.AudioWorkletNodeSynthesizer();
      synth.init(this.context.sampleRate);
      const node = synth.createAudioNode(this.context);
      this.analyser = this.context.createAnalyser();
      node.connect(this.analyser);
      this.analyser.connect(this.context.destination);
      // Quiet while loading: the small piano has no drums, which FluidSynth would warn of.
      await synth.callFunction('brvLogLevel', kLogErrors);
      await synth.loadSFont(piano);
      this.synth = synth;
      this.completing = this.loadFullSet(synth);
    })().catch((error) => { this.failure = String(error); this.starting = null; });
    return this.starting;
  }

  // Loaded last, the full set is the one FluidSynth plays from (each channel's preset chosen again).
  loadFullSet(synth) {
    return this.soundFont().then((bytes) => synth.loadSFont(bytes)).then(async () => {
      this.complete = true;
      await synth.callFunction('brvLogLevel', kLogWarnings);
    }).catch((error) => { this.fullFailure = String(error); this.completing = null; });
  }

  // What the player hears after the synthesizer renders a note: the audio system's latency, in
  // milliseconds (the context's own buffering and the output's, where the browser tells it).
  latency() {
    if (!this.context) return null;
    return 1000 * ((this.context.baseLatency ?? 0) + (this.context.outputLatency ?? 0) + 128 / this.context.sampleRate);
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
