// Today's score board beside the game, where the page's server keeps one: its two boards, each
// entry watchable as a replay, the day's challenge, and the player's finished game sent with
// the name they give. Served by a plain static host, the page finds no board and shows none.
// The board's paths, error codes and name rule are the program's (facts.js).
import { BOARD, factsRead } from './facts.js';

const NAME_KEY = 'cis-board-name';
// The page's own answer when the board was not reached.
const NETWORK = 'network';
// Answers after which the same game may be sent again: the board was not reached, or was busy.
const sendAgain = () => new Set([NETWORK, BOARD.errors.busy, BOARD.errors.unavailable,
  BOARD.errors.tooMany, BOARD.errors.internal]);

const element = (tag, properties = {}, ...children) => {
  const node = Object.assign(document.createElement(tag), properties);
  node.append(...children);
  return node;
};

async function readJson(address) {
  try {
    const response = await fetch(address, { cache: 'no-store' });
    if (!response.ok || !response.headers.get('Content-Type')?.startsWith('application/json')) {
      return null;
    }
    return await response.json();
  } catch {
    return null;
  }
}

// The day's challenge as the board drew it: { day, timeOfDay, closesAt }. A board that draws
// none plays the day's public value (timeOfDay -1) until the day's end.
async function readChallenge(boards) {
  const drawn = await readJson(BOARD.paths.challenge);
  if (drawn && typeof drawn.day === 'string' && Number.isInteger(drawn.timeOfDay) && drawn.closesAt) return drawn;
  const closesAt = new Date(Date.parse(`${boards.day}T00:00:00Z`) + 86_400_000).toISOString();
  return { day: boards.day, timeOfDay: -1, closesAt };
}

// A link that opens the entry's replay in a page of its own; a plain click plays it here.
function watchAddress(id) {
  const url = new URL(location.href);
  url.search = `?replay=${encodeURIComponent(BOARD.paths.replays + id)}`;
  return url.href;
}

const hits = (count) => `${count} ${count === 1 ? 'hit' : 'hits'}`;

function watchLink(entry, day) {
  const link = element('a', {
    href: watchAddress(entry.id), textContent: 'Watch',
    ariaLabel: `Watch ${entry.name}'s game, ${hits(entry.score)}`,
  });
  link.addEventListener('click', (event) => {
    if (event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
    event.preventDefault();
    if (event.detail > 0) link.blur();
    window.dispatchEvent(new CustomEvent('cis-watch', {
      detail: { address: BOARD.paths.replays + entry.id, name: `${entry.name}'s game of ${day} (${hits(entry.score)})` },
    }));
  });
  return link;
}

// Every name and figure goes in as text: a name holding markup shows its characters.
function boardTable(title, entries, day) {
  const section = element('section', { className: 'board-list' }, element('h3', { textContent: title }));
  if (!entries.length) {
    section.append(element('p', { className: 'board-empty', textContent: 'No games yet.' }));
    return section;
  }
  // An entry the board keeps from view (a challenge game while its day lasts) has no link.
  const rows = entries.map((entry) => element('tr', {},
    element('td', { textContent: String(entry.rank) }),
    element('td', { className: 'board-name', textContent: entry.name }),
    element('td', { textContent: String(entry.score) }),
    element('td', { textContent: entry.when.slice(11, 16) }),
    element('td', {}, ...(entry.watchable === false ? [] : [watchLink(entry, day)]))));
  section.append(element('table', {},
    element('thead', {}, element('tr', {},
      ...['#', 'Name', 'Hits', 'UTC'].map((text) => element('th', { textContent: text })),
      element('th', {}, element('span', { className: 'unseen', textContent: 'Replay' })))),
    element('tbody', {}, ...rows)));
  return section;
}

function describeAnswer(answer) {
  if (answer.error === BOARD.errors.sentTwice) {
    return `This game is on the board already: #${answer.rank} (${answer.name}).`;
  }
  if (answer.error) return `Not ranked: ${answer.reason}`;
  const missiles = `${answer.score} ${answer.score === 1 ? 'missile' : 'missiles'}`;
  return `Ranked #${answer.rank} on the ${answer.board} board with ${missiles} destroyed.`;
}

async function submit(name, replay) {
  let response;
  try {
    response = await fetch(BOARD.paths.submissions, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ name, replay }),
    });
  } catch (error) {
    return { error: NETWORK, reason: `the board could not be reached (${error.message}); try again` };
  }
  try {
    return await response.json();
  } catch {
    return { error: NETWORK, reason: `the board answered HTTP ${response.status}; try again` };
  }
}

async function setUpBoard() {
  await factsRead;
  const panel = document.getElementById('board');
  const boards = await readJson(BOARD.paths.boards);
  if (!panel || !boards) {
    document.body.dataset.board = 'none';
    return;
  }
  let challengeNow = await readChallenge(boards);
  const heading = element('h2');
  const lists = element('div');
  const showBoards = (current) => {
    heading.textContent = `Today's board, ${current.day}`;
    lists.replaceChildren(boardTable('Challenge', current.challenge, current.day),
      boardTable('Open games', current.open, current.day));
  };
  showBoards(boards);

  const name = element('input', {
    id: 'board-player', maxLength: BOARD.nameMaxChars, placeholder: 'Your name', autocomplete: 'nickname',
    value: localStorage.getItem(NAME_KEY) ?? '', ariaLabel: 'Your name for the board',
  });
  const send = element('button', { id: 'board-submit', textContent: 'Submit my game', disabled: true });
  const result = element('p', { id: 'board-result', role: 'status' });
  const form = element('form', { id: 'board-form' }, name, send, result);
  // Every player of the day meets the same first missiles in it.
  const challenge = element('button', { id: 'board-challenge', textContent: "Today's challenge" });
  challenge.addEventListener('click', (event) => {
    if (event.detail > 0) challenge.blur();
    const { day, timeOfDay } = challengeNow;
    window.dispatchEvent(new CustomEvent('cis-challenge', { detail: { day, timeOfDay } }));
  });
  panel.replaceChildren(heading, challenge, lists, form);
  panel.hidden = false;
  document.body.classList.add('with-board');
  foldOnSmallScreens(panel);
  // The picture fits its area anew.
  window.dispatchEvent(new Event('resize'));

  // A page left open over midnight turns to the new day's boards and challenge.
  const turnOfDay = async () => {
    const current = await readJson(BOARD.paths.boards);
    if (current) {
      showBoards(current);
      challengeNow = await readChallenge(current);
    }
    scheduleTurn();
  };
  // Just past the close; a minute on while the board has not turned yet.
  const scheduleTurn = () => {
    const closes = Date.parse(challengeNow.closesAt);
    setTimeout(turnOfDay, closes > Date.now() ? closes - Date.now() + 1000 : 60_000);
  };
  scheduleTurn();

  // A run of the player's own that has ended can be sent, once; a replay that played cannot.
  let sent = '';  // the recording the board has answered for
  const recording = () => (document.body.dataset.ended === 'program' ? window.cisPage?.recording() ?? '' : '');
  const canSend = () => Boolean(recording()) && recording() !== sent;
  const HINT = 'Finish a game and end the run (N) to submit it.';
  const refresh = () => {
    send.disabled = !canSend();
    if (!recording()) result.textContent = HINT;
    else if (result.textContent === HINT) result.textContent = '';
  };
  new MutationObserver(refresh).observe(document.body, { attributes: true, attributeFilter: ['data-ended'] });
  refresh();

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    if (!canSend()) return;
    const player = name.value.trim();
    if (!new RegExp(BOARD.namePattern).test(player)) {
      result.textContent = `${BOARD.nameRule[0].toUpperCase()}${BOARD.nameRule.slice(1)}.`;
      return;
    }
    localStorage.setItem(NAME_KEY, player);
    const replay = recording();
    send.disabled = true;
    result.textContent = 'Playing your game again…';
    const answer = await submit(player, replay);
    if (!sendAgain().has(answer.error)) sent = replay;
    const current = await readJson(BOARD.paths.boards);
    if (current) showBoards(current);
    result.textContent = describeAnswer(answer);
    send.disabled = !canSend();
    document.body.dataset.boardAnswer = answer.error ?? 'ranked';
  });
  document.body.dataset.board = 'shown';
}

// On a screen too small for the picture beside or above the board (a phone), the board folds away
// behind a button of the bar, so that the picture keeps its size.
function foldOnSmallScreens(panel) {
  const toggle = element('button', { id: 'board-toggle', type: 'button', textContent: 'Board' });
  toggle.setAttribute('aria-controls', panel.id);
  const low = matchMedia('(max-height: 500px) and (orientation: landscape), (max-height: 800px) and (orientation: portrait)');
  const show = (open) => {
    document.body.classList.toggle('board-folded', low.matches && !open);
    toggle.setAttribute('aria-expanded', String(!low.matches || open));
    toggle.hidden = !low.matches;
    document.body.style.setProperty('--bar-height', `${document.getElementById('bar').offsetHeight}px`);
    window.dispatchEvent(new Event('resize'));
  };
  let open = false;
  toggle.addEventListener('click', (event) => {
    if (event.detail > 0) toggle.blur();
    open = !open;
    show(open);
  });
  low.addEventListener('change', () => show(open));
  const bar = document.getElementById('bar');
  bar.insertBefore(toggle, document.getElementById('status'));
  show(open);
}

setUpBoard();
