// The page's sound player on Web Audio. The module tells it every sound at
// start-up (fetched and decoded in the background) and then plays voices
// by number. Browsers only let sound start after a touch or key: until then
// one-shots are dropped and loops wait, then start.
// A one-shot that cannot start this soon after it was asked for (its sound
// still decoding) is dropped: a late sound is worse than none.

const ONE_SHOT_GRACE = 0.15;

// MP3 decoders that do not read LAME's gapless header keep its encoder
// and decoder delay (576 + 529 samples) at the start of every sound.
const MP3_DELAY_SAMPLES = 1105;
const MP3_RATE = 44100;  // every MP3 of the build is encoded at this rate

// Ogg Vorbis where the browser decodes it, else the MP3 beside it (older iPhones).
function soundFormat() {
  try {
    const probe = document.createElement('audio');
    if (probe.canPlayType('audio/ogg; codecs="vorbis"') !== '') return 'ogg';
    if (probe.canPlayType('audio/mpeg') !== '') return 'mp3';
  } catch {
    /* no media element: try Vorbis */
  }
  return 'ogg';
}

function now() {
  return performance.now() / 1000;
}

class Player {
  constructor() {
    this.ctx = null;
    this.sounds = new Map();  // name -> { url, seconds, buffer, failed }
    this.voices = new Map();  // id -> voice
    this.fades = new Map();   // sound -> { from, to, start, ms }, in page seconds
    this.unlocked = false;
    this.hidden = false;
    this.format = soundFormat();
  }

  // What the debug hook reports: sounds decoded or failed, voices heard now.
  summary() {
    const sounds = [...this.sounds.values()];
    return {
      state: this.ctx ? this.ctx.state : 'none',
      format: this.format,
      decoded: sounds.filter((s) => s.buffer).length,
      failed: sounds.filter((s) => s.failed).length,
      sounding: [...this.voices.values()].filter((v) => v.node).map((v) => v.sound),
    };
  }

  context() {
    if (this.ctx) return this.ctx;
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return null;
    try {
      this.ctx = new Ctx({ latencyHint: 'interactive' });
    } catch (e) {
      console.warn('gyrelle: no Web Audio: ' + e);
      return null;
    }
    this.ctx.addEventListener('statechange', () => this.startWaiting());
    return this.ctx;
  }

  running() {
    return this.ctx !== null && this.ctx.state === 'running';
  }

  // The web build ships every sound as Ogg Vorbis and as MP3 beside where the WAV was.
  declare(name, file, seconds) {
    this.sounds.set(name, { url: file.replace(/\.[^./]+$/, '.' + this.format), seconds, buffer: null, failed: false,
                            lead: 0 });
  }

  // Fetches and decodes every declared sound; never rejects.
  loadAll() {
    const ctx = this.context();
    if (!ctx) return Promise.resolve();
    const jobs = [];
    for (const [name, s] of this.sounds) {
      jobs.push(
        fetch(s.url)
          .then((r) => {
            if (!r.ok) throw new Error('HTTP ' + r.status);
            return r.arrayBuffer();
          })
          .then((bytes) => new Promise((resolve, reject) => ctx.decodeAudioData(bytes, resolve, reject)))
          .then((buffer) => {
            s.buffer = buffer;
            s.lead = this.leadOf(s, buffer);
            this.startWaiting();
          })
          .catch((e) => {
            s.failed = true;
            console.warn('gyrelle: sound ' + name + ' (' + s.url + '): ' + e);
          }),
      );
    }
    return Promise.all(jobs);
  }

  // Where the sound itself starts in its decoded buffer: past the MP3
  // delay when the decoder kept it (the buffer then runs at least that
  // much longer than the sound), else at once.
  leadOf(s, buffer) {
    if (this.format !== 'mp3') return 0;
    const delay = MP3_DELAY_SAMPLES / MP3_RATE;
    return buffer.duration - s.seconds >= delay - 0.0005 ? delay : 0;
  }

  // Called from the first touches and keys: the only moment a browser lets audio start.
  unlock() {
    const ctx = this.context();
    if (!ctx || this.hidden) return;
    if (ctx.state !== 'running') ctx.resume().catch(() => {});
    this.unlocked = true;
  }

  setHidden(hidden) {
    this.hidden = hidden;
    if (!this.ctx) return;
    if (hidden) this.ctx.suspend().catch(() => {});
    else if (this.unlocked) this.ctx.resume().catch(() => {});
  }

  fadeValue(sound, fallback, t) {
    const f = this.fades.get(sound);
    if (!f) return fallback;
    if (f.ms <= 0 || t >= f.start + f.ms / 1000) return f.to;
    return f.from + ((f.to - f.from) * (t - f.start)) / (f.ms / 1000);
  }

  play(id, sound, loop, gain) {
    this.voices.set(id, { id, sound, loop, gain, asked: now(), paused: false, node: null, gainNode: null, offset: 0, began: 0 });
    this.start(this.voices.get(id));
  }

  // Starts (or resumes) a voice's sound if it can play now. A loop that
  // cannot yet waits; a one-shot that cannot soon is dropped.
  start(v) {
    if (v.node || v.paused) return;
    const s = this.sounds.get(v.sound);
    const late = now() - v.asked > ONE_SHOT_GRACE;
    if (!s || !s.buffer || !this.running()) {
      if (!v.loop && (!s || s.failed || late)) this.voices.delete(v.id);
      return;
    }
    if (!v.loop && (late || v.offset >= s.buffer.duration)) {
      this.voices.delete(v.id);
      return;
    }
    const ctx = this.ctx;
    const source = ctx.createBufferSource();
    source.buffer = s.buffer;
    if (v.loop) {
      // The manifest's length is the loop's exact period.
      source.loop = true;
      source.loopStart = s.lead;
      source.loopEnd = Math.min(s.lead + s.seconds, s.buffer.duration);
    }
    const g = ctx.createGain();
    this.applyGain(v.sound, g, v.gain);
    source.connect(g).connect(ctx.destination);
    const offset = v.loop ? v.offset % Math.max(1e-3, s.seconds) : v.offset;
    source.start(0, s.lead + offset);
    v.node = source;
    v.gainNode = g;
    v.began = ctx.currentTime - offset;
    source.onended = () => {
      if (v.node === source && !v.loop) this.voices.delete(v.id);
    };
  }

  startWaiting() {
    for (const v of [...this.voices.values()]) this.start(v);
  }

  halt(v) {
    if (!v.node) return;
    v.node.onended = null;
    try {
      v.node.stop();
    } catch {
      /* already ended */
    }
    v.node.disconnect();
    v.node = null;
    v.gainNode = null;
  }

  stop(id) {
    const v = this.voices.get(id);
    if (!v) return;
    this.halt(v);
    this.voices.delete(id);
  }

  pause(id) {
    const v = this.voices.get(id);
    if (!v || v.paused) return;
    if (v.node) v.offset = this.ctx.currentTime - v.began;
    this.halt(v);
    v.paused = true;
  }

  resume(id) {
    const v = this.voices.get(id);
    if (!v || !v.paused) return;
    v.paused = false;
    v.asked = now();  // a one-shot goes on from where it was, if any of it is left
    this.start(v);
  }

  // Sets a new voice's gain where its sound's fade stands, and lets it
  // follow the rest of the fade.
  applyGain(sound, gainNode, fallback) {
    const t = now();
    const param = gainNode.gain;
    const at = this.ctx.currentTime;
    param.setValueAtTime(this.fadeValue(sound, fallback, t), at);
    const f = this.fades.get(sound);
    if (f && f.ms > 0 && t < f.start + f.ms / 1000) param.linearRampToValueAtTime(f.to, at + f.start + f.ms / 1000 - t);
  }

  setGain(sound, gain, ms) {
    const t = now();
    const from = this.fadeValue(sound, 1, t);
    this.fades.set(sound, { from, to: gain, start: t, ms: Math.max(0, ms) });
    for (const v of this.voices.values()) {
      if (v.sound !== sound || !v.gainNode) continue;
      const param = v.gainNode.gain;
      const at = this.ctx.currentTime;
      param.cancelScheduledValues(at);
      param.setValueAtTime(from, at);
      if (ms > 0) param.linearRampToValueAtTime(gain, at + ms / 1000);
      else param.setValueAtTime(gain, at);
    }
  }
}

export const audio = new Player();
