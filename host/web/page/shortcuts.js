// Ways to the game's own moves besides its keys: Escape leaves a replay (which takes no keys of
// the player's), and a tap on the picture passes the titles as a key does; never the play-again
// question, but once the program has ended it starts a new game.
export function setUpShortcuts(game, { keys, view, leaveReplay, picture }) {
  window.addEventListener('keydown', (event) => {
    if (event.code !== 'Escape' || !view.replayPlays()) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    leaveReplay();
  }, { capture: true });
  picture.addEventListener('pointerdown', () => {
    if (keys.afterEnd || game._cis_before_game_start()) keys.strike('Space', ' ');
  });
}
