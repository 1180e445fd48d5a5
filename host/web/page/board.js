// Today's score board beside the game, where the page's server keeps one: its two boards, each
// entry watchable as a replay, and the player's finished session sent with the name they give.
// Served by a plain static host, the page finds no board and shows none.
const NAME_KEY = 'cis-board-name';
const NAME_PATTERN = /^[!-~]([ -~]{0,14}[!-~])?$/;  // 1 to 16 printable ASCII, no outer spaces

const element = (tag, properties = {}, ...children) => {
  const node = Object.assign(document.createElement(tag), properties);
  node.append(...children);
  return node;
};

async function readBoards() {
  try {
    const response = await fetch('api/boards', { cache: 'no-store' });
    if (!response.ok || !response.headers.get('Content-Type')?.startsWith('application/json')) {
      return null;
    }
    return await response.json();
  } catch {
    return null;
  }
}

// Watching reloads the page with the entry's replay, which the page plays on its own.
function watchAddress(id) {
  const url = new URL(location.href);
  url.search = `?replay=${encodeURIComponent(`api/replays/${id}`)}`;
  return url.href;
}

// Every name and figure goes in as text: a name holding markup shows its characters.
function boardTable(title, entries) {
  const section = element('section', { className: 'board-list' }, element('h3', { textContent: title }));
  if (!entries.length) {
    section.append(element('p', { className: 'board-empty', textContent: 'No games yet.' }));
    return section;
  }
  const rows = entries.map((entry) => element('tr', {},
    element('td', { textContent: String(entry.rank) }),
    element('td', { className: 'board-name', textContent: entry.name }),
    element('td', { textContent: String(entry.score) }),
    element('td', { textContent: entry.when.slice(11, 16) }),
    element('td', {}, element('a', { href: watchAddress(entry.id), textContent: 'Watch' }))));
  section.append(element('table', {},
    element('thead', {}, element('tr', {}, ...['#', 'Name', 'Hits', 'UTC', ''].map(
      (text) => element('th', { textContent: text })))),
    element('tbody', {}, ...rows)));
  return section;
}

function describeAnswer(answer) {
  if (answer.error === 'sent-twice') {
    return `This game is on the board already: #${answer.rank} (${answer.name}).`;
  }
  if (answer.error) return `Not ranked: ${answer.reason}`;
  return `Ranked #${answer.rank} on the ${answer.board} board with ${answer.score} missiles destroyed.`;
}

async function submit(name, replay) {
  try {
    const response = await fetch('api/submissions', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ name, replay }),
    });
    return await response.json();
  } catch (error) {
    return { error: 'network', reason: `the board could not be reached (${error.message})` };
  }
}

async function setUpBoard() {
  const panel = document.getElementById('board');
  const boards = await readBoards();
  if (!panel || !boards) {
    document.body.dataset.board = 'none';
    return;
  }
  const lists = element('div');
  const showBoards = (current) => {
    lists.replaceChildren(boardTable('Challenge', current.challenge), boardTable('Open games', current.open));
  };
  showBoards(boards);

  const name = element('input', {
    id: 'board-player', maxLength: 16, placeholder: 'Your name', autocomplete: 'nickname',
    value: localStorage.getItem(NAME_KEY) ?? '', tabIndex: -1,
  });
  const send = element('button', { id: 'board-submit', textContent: 'Submit my game', disabled: true, tabIndex: -1 });
  const result = element('p', { id: 'board-result', role: 'status' });
  const form = element('form', { id: 'board-form' }, name, send, result);
  // Every player of the day meets the same first missiles in it.
  const challenge = element('button', { id: 'board-challenge', textContent: "Today's challenge" });
  challenge.addEventListener('click', (event) => {
    if (event.detail > 0) challenge.blur();
    window.dispatchEvent(new CustomEvent('cis-challenge', { detail: boards.day }));
  });
  panel.replaceChildren(element('h2', { textContent: `Today's board, ${boards.day}` }), challenge,
    lists, form);
  panel.hidden = false;
  document.body.classList.add('with-board');
  // The picture fits its area anew.
  window.dispatchEvent(new Event('resize'));

  // A session of the player's own that has ended can be sent; a replay that played cannot.
  const canSend = () => document.body.dataset.ended === 'program' && Boolean(window.cisPage?.recording());
  const refresh = () => {
    send.disabled = !canSend();
    if (!canSend()) result.textContent = 'Finish a game and end the session (N) to submit it.';
  };
  new MutationObserver(refresh).observe(document.body, { attributes: true, attributeFilter: ['data-ended'] });
  refresh();

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    send.blur();
    const player = name.value.trim();
    if (!NAME_PATTERN.test(player)) {
      result.textContent = 'A name is 1 to 16 letters, digits or signs (ASCII).';
      return;
    }
    localStorage.setItem(NAME_KEY, player);
    send.disabled = true;
    result.textContent = 'Playing your game again…';
    const answer = await submit(player, window.cisPage.recording());
    const current = await readBoards();
    if (current) showBoards(current);
    result.textContent = describeAnswer(answer);
    document.body.dataset.boardAnswer = answer.error ?? 'ranked';
  });
  document.body.dataset.board = 'shown';
}

setUpBoard();
