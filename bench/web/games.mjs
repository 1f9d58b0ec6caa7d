// How the side-by-side benchmark plays each game: what to open, how to get
// from the first screen into play, and one step of a simple player, run a
// few times a second. Each call into the page reports the page time it
// took, so the measurement can take the driver's own cost off.

const STEP_MS = 100;  // a step of the player every tenth of a second
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// Plays `game` for `seconds`, a step every STEP_MS, and returns the page
// milliseconds the player's own calls took, to be taken off what is measured.
export async function playSteps(page, game, touch, mem, seconds) {
  const t0 = Date.now();
  let driverMs = 0;
  while (Date.now() - t0 < seconds * 1000) {
    const stepStart = Date.now();
    driverMs += await game.step(page, touch, mem);
    await sleep(Math.max(0, STEP_MS - (Date.now() - stepStart)));
  }
  return driverMs;
}

// Runs `fn` in the page and returns [its result, the page milliseconds it took].
async function timed(page, fn, arg) {
  const { value, ms } = await page.evaluate(
    ([source, a]) => {
      const t0 = performance.now();
      const value = (0, eval)('(' + source + ')')(a);
      return { value, ms: performance.now() - t0 };
    },
    [fn.toString(), arg],
  );
  return [value, ms];
}

// The scene -> page mapping of Gyrelle's picture: the view fitted into the
// canvas, centred, with its shape kept (bars where the shapes differ). Read
// with the page's light peek at the few kinds the player looks at: a whole
// state dump takes 10-20 ms of the page's main thread (60-120 ms with the
// CPU throttled 6x), long enough to cost the game frames of its own. The
// ring's band is the game's global state, read once (`band`).
function gyrelleState(band) {
  const s = window.gyrelle.peek(['player', 'oneplayer_button', 'replay_button', 'room_transition']);
  if (!band) {
    const g = window.gyrelle.state().global;
    band = [g.min_radius, g.max_radius];
  }
  const r = document.getElementById('game').getBoundingClientRect();
  const scale = Math.min(r.width / s.view.w, r.height / s.view.h);
  const player = s.entities.find((e) => e.kind === 'player' && !e.deactivated);
  const find = (kind) => {
    const e = s.entities.find((x) => x.kind === kind && !x.deactivated);
    return e ? { x: e.x, y: e.y } : null;
  };
  return {
    scene: s.scene,
    curtain: s.entities.some((e) => e.kind === 'room_transition'),
    map: {
      left: r.left + (r.width - s.view.w * scale) / 2 - s.view.x * scale,
      top: r.top + (r.height - s.view.h * scale) / 2 - s.view.y * scale,
      scale,
    },
    view: s.view,
    play: find('oneplayer_button'),
    replay: find('replay_button'),
    player: player ? { active: player.fields.active, radius: player.fields.radius, vspd: player.fields.vspd } : null,
    band,
  };
}

export const gyrelle = {
  name: 'Gyrelle',
  query: '?os=android',
  // How many pictures its painter has put on the canvas, wherever it paints.
  pictures: () => window.gyrelle.stats().framesPainted,
  async started(page) {
    await page.waitForFunction(() => window.gyrelle !== undefined, null, { timeout: 30000 });
    await page.evaluate(() => window.gyrelle.ready);
  },
  // From the start-up through the menu into a game.
  async enter(page, touch) {
    for (;;) {
      const [s] = await timed(page, gyrelleState);
      if (s.scene === 'ro_game' && s.player && !s.curtain) return;
      if (s.scene === 'ro_menu' && s.play && !s.curtain) {
        const at = { x: s.map.left + s.play.x * s.map.scale, y: s.map.top + s.play.y * s.map.scale };
        await touch('touchStart', at);
        await page.waitForTimeout(60);
        await touch('touchEnd', at);
      }
      await page.waitForTimeout(250);
    }
  },
  // Plane mode: thrust while below the middle of the ring or falling fast,
  // and tap replay after a crash. Returns the page time it spent reading.
  async step(page, touch, mem) {
    const [s, ms] = await timed(page, gyrelleState, mem.band);
    mem.band = s.band;
    const hold = { x: s.map.left + 240 * s.map.scale, y: s.map.top + (s.view.y + s.view.h * 0.75) * s.map.scale };
    if (s.player) {
      const mid = (s.band[0] + s.band[1]) / 2;
      const want = !s.player.active || s.player.radius < mid - 10 || (s.player.radius < mid + 20 && s.player.vspd > 1);
      if (want !== !!mem.holding) await touch(want ? 'touchStart' : 'touchEnd', hold);
      mem.holding = want;
    } else {
      if (mem.holding) await touch('touchEnd', hold);
      mem.holding = false;
      if (s.replay && !s.curtain) {
        mem.replaySeen = (mem.replaySeen || 0) + 1;
        if (mem.replaySeen > 4) {  // once it has slid into place (0.8 s)
          const at = { x: s.map.left + s.replay.x * s.map.scale, y: s.map.top + s.replay.y * s.map.scale };
          await touch('touchStart', at);
          await page.waitForTimeout(60);
          await touch('touchEnd', at);
          mem.replaySeen = 0;
          mem.runs = (mem.runs || 0) + 1;
        }
      }
    }
    return ms;
  },
};

function hextrisState() {
  const b = document.getElementById('startBtn').getBoundingClientRect();
  const r = document.getElementById('restart').getBoundingClientRect();
  return { state: window.gameState, start: { x: b.left + b.width / 2, y: b.top + b.height / 2 },
           restart: { x: r.left + r.width / 2, y: r.top + r.height / 2 }, w: innerWidth, h: innerHeight };
}

export const hextris = {
  name: 'Hextris',
  query: '',
  // It paints every animation frame.
  pictures: () => window.__bench.frames,
  async started(page) {
    await page.waitForFunction(() => typeof window.gameState !== 'undefined' && document.getElementById('startBtn'), null,
                               { timeout: 30000 });
  },
  async enter(page, touch) {
    for (let i = 0; ; i++) {
      const [s] = await timed(page, hextrisState);
      if (s.state === 1) return;
      if (i % 4 === 0) {
        await touch('touchStart', s.start);
        await page.waitForTimeout(60);
        await touch('touchEnd', s.start);
      }
      await page.waitForTimeout(250);
    }
  },
  // A tap on the left or right half every few steps; restart after a game over.
  async step(page, touch, mem) {
    const [s, ms] = await timed(page, hextrisState);
    mem.n = (mem.n || 0) + 1;
    if (s.state === 1 && mem.n % 3 === 0) {
      const at = { x: s.w * (Math.random() < 0.5 ? 0.25 : 0.75), y: s.h * 0.7 };
      await touch('touchStart', at);
      await touch('touchEnd', at);
    } else if (s.state === 2) {
      mem.over = (mem.over || 0) + 1;
      if (mem.over > 20) {
        await touch('touchStart', s.restart);
        await touch('touchEnd', s.restart);
        mem.over = 0;
        mem.runs = (mem.runs || 0) + 1;
      }
    }
    return ms;
  },
};
