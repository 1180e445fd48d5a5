// Loading the program: its download shown as it goes (the program is most of what a first visit
// downloads), and a load that fails said in a player's words, with a way to try again.
import { PROGRAM_BYTES } from './build.js';

const PROGRAM = 'intercept-shield-web.wasm';

class LoadError extends Error {}

// The program's download as a response whose body counts what comes through
// `progress(fraction)`, so that it compiles as it arrives.
async function download(progress) {
  let response;
  try {
    response = await fetch(PROGRAM);
  } catch (error) {
    throw new LoadError('The game could not be downloaded: the connection failed.', { cause: error });
  }
  if (!response.ok) {
    throw new LoadError(`The game could not be downloaded: the server answered ${response.status}.`);
  }
  let received = 0;
  const counted = response.body.pipeThrough(new TransformStream({
    transform(chunk, controller) {
      received += chunk.length;
      progress(Math.min(1, received / PROGRAM_BYTES));
      controller.enqueue(chunk);
    },
  }));
  return new Response(counted, { headers: { 'Content-Type': 'application/wasm' } });
}

// What went wrong while the program arrived and compiled, in a player's words.
function compileFailure(error) {
  if (error instanceof TypeError) {
    return new LoadError('The game could not be downloaded: the connection broke off.', { cause: error });
  }
  return error;
}

function showFailure(error) {
  const panel = document.getElementById('load-failed');
  const known = error instanceof LoadError;
  document.getElementById('load-failed-text').textContent = known ? error.message
    : 'The game could not start: its program arrived damaged, or this browser cannot run it.';
  const cause = known ? error.cause : error;
  // What the browser said, without the wrapping the program's runtime puts around it.
  const detail = cause ? String(cause instanceof Error ? cause.message : cause) : 'No more is known.';
  document.getElementById('load-failed-detail').textContent =
    detail.replace(/^Aborted\((.*)\)(\. Build with .*)?$/s, '$1');
  panel.hidden = false;
  document.getElementById('reload').addEventListener('click', () => location.reload());
  document.getElementById('reload').focus();
}

// The program started with `options`; on a failure the page says why and goes no further.
export async function loadGame(options) {
  const indicator = document.getElementById('loading');
  const bar = document.getElementById('loading-progress');
  try {
    const program = await download((fraction) => { bar.value = fraction; });
    if (typeof createGame !== 'function') throw new LoadError('The game could not be downloaded whole.');
    let compiled;
    const compiling = new Promise((resolve, reject) => { compiled = { resolve, reject }; });
    const instantiateWasm = (imports, receive) => {
      WebAssembly.instantiateStreaming(program, imports)
        .then(({ instance, module }) => { receive(instance, module); compiled.resolve(); })
        .catch((error) => compiled.reject(compileFailure(error)));
      return {};
    };
    const started = createGame({ ...options, instantiateWasm });
    await compiling;
    const game = await started;
    indicator.hidden = true;
    return game;
  } catch (error) {
    indicator.hidden = true;
    document.body.dataset.failed = 'true';
    showFailure(error);
    return new Promise(() => {});  // the page has nothing to run
  }
}
