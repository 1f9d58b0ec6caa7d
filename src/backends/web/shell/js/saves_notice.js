// Tells the player when what they earn cannot be kept: a short notice along
// the bottom of the page, over the game. It never takes a touch (the game
// plays on under it), hides itself after a few seconds, comes back now and
// then while the trouble lasts, and goes as soon as a copy is kept again.

const SHOWN_MS = 7000;
const AGAIN_MS = 45000;
const WHY = {
  unavailable: 'Storage is turned off or unavailable.',
  full: 'The browser\'s storage is full.',
  cleared: 'The browser\'s storage was cleared while playing.',
};

class SavesNotice {
  constructor() {
    this.box = null;
    this.storage = null;
    this.timer = null;
  }

  attach(storage) {
    this.box = document.getElementById('saves');
    this.storage = storage;
    storage.onTrouble = () => this.update();
    this.update();
  }

  update() {
    clearTimeout(this.timer);
    const trouble = this.storage.trouble;
    if (!trouble) {
      this.box.hidden = true;
      return;
    }
    document.getElementById('saves-why').textContent = WHY[trouble];
    this.box.hidden = false;
    this.timer = setTimeout(() => {
      this.box.hidden = true;
      this.timer = setTimeout(() => this.update(), AGAIN_MS);
    }, SHOWN_MS);
  }

  get showing() {
    return !!this.box && !this.box.hidden;
  }
}

export const savesNotice = new SavesNotice();
