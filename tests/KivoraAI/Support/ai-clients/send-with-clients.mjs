// Sends one request with a service's own client library, as its documentation shows, so
// that the tests can compare what it sends with what the program sends. The job comes as
// JSON on standard input: {client, baseURL, apiKey, kind (question, models or get), path,
// model, system, turns, tokenKey, tokenLimit}, where turns are {role, text, images: [base64 JPEG]}.
import Anthropic from '@anthropic-ai/sdk';
import OpenAI from 'openai';

const chunks = [];
for await (const chunk of process.stdin) chunks.push(chunk);
const job = JSON.parse(Buffer.concat(chunks).toString('utf8'));

function openAIContent(turn) {
  if (turn.images.length === 0) return turn.text;
  const parts = turn.text === '' ? [] : [{ type: 'text', text: turn.text }];
  for (const image of turn.images)
    parts.push({ type: 'image_url', image_url: { url: `data:image/jpeg;base64,${image}` } });
  return parts;
}

function anthropicContent(turn) {
  if (turn.images.length === 0) return turn.text;
  const parts = turn.text === '' ? [] : [{ type: 'text', text: turn.text }];
  for (const image of turn.images)
    parts.push({ type: 'image', source: { type: 'base64', media_type: 'image/jpeg', data: image } });
  return parts;
}

async function run() {
  if (job.client === 'openai') {
    const client = new OpenAI({ apiKey: job.apiKey, baseURL: job.baseURL, maxRetries: 0 });
    if (job.kind === 'models') return client.models.list();
    if (job.kind === 'get') return client.get(job.path);
    const messages = [{ role: 'system', content: job.system }];
    for (const turn of job.turns) messages.push({ role: turn.role, content: openAIContent(turn) });
    return client.chat.completions.create({ model: job.model, [job.tokenKey]: job.tokenLimit, messages });
  }
  const client = new Anthropic({ apiKey: job.apiKey, baseURL: job.baseURL, maxRetries: 0 });
  if (job.kind === 'models') return client.models.list();
  const messages = job.turns.map((turn) => ({ role: turn.role, content: anthropicContent(turn) }));
  return client.messages.create({ model: job.model, system: job.system, max_tokens: job.tokenLimit, messages });
}

try {
  await run();
  process.stdout.write('sent\n');
} catch (error) {
  process.stderr.write(`${error}\n`);
  process.exit(1);
}
