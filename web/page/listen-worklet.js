// The microphone's sound, block by block (128 samples, under 3 ms), to the page's onset detector.
// It keeps nothing: each block is handed on and forgotten.
class Listen extends AudioWorkletProcessor {
  process(inputs) {
    const channel = inputs[0]?.[0];
    if (channel) this.port.postMessage(channel.slice(0));
    return true;
  }
}
registerProcessor('brenvolada-listen', Listen);
