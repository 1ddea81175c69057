-- KELVO in Neovim: starts kelvo-lsp for every buffer of the file type kelvo.
--
--   require('kelvo').setup({
--     cmd = { 'kelvo-lsp' },        -- the server and its arguments
--     encoding = nil,               -- the kelvo.encoding setting, e.g. 'utf-8'
--     disabled_checks = {},         -- check names left out, e.g. { 'long-line' }
--     keys = true,                  -- K hover, gd definition, gr references in KELVO buffers
--     safe = false,                 -- safe mode for documents that are not trusted
--   })
--
-- Neovim has no trust of its own: give safe = true where the documents are
-- not yours (a mail's attachment, someone else's repository), for example
--   safe = not vim.startswith(vim.fn.getcwd(), vim.fn.expand('~/texts'))
-- The server then runs with --safe, which no setting can turn off.
--
-- Completion comes with <C-x><C-o> (the buffer's omnifunc is the server's).
--
-- The file type itself comes from the Vim files (editors/vim on the runtime path).
local M = {}

local defaults = { cmd = { 'kelvo-lsp' }, encoding = nil, disabled_checks = {}, keys = true,
                   safe = false }
local config = vim.deepcopy(defaults)
local client_id = nil

local function options()
  return { kelvo = { encoding = config.encoding or '', disabledChecks = config.disabled_checks,
                     safe = config.safe } }
end

-- The server's command, with --safe in safe mode.
local function command()
  local cmd = vim.deepcopy(config.cmd)
  if config.safe and not vim.tbl_contains(cmd, '--safe') then
    table.insert(cmd, '--safe')
  end
  return cmd
end

-- One server for every KELVO buffer: each run takes place in its document's folder.
local function client()
  if client_id ~= nil and vim.lsp.get_client_by_id(client_id) ~= nil then
    return client_id
  end
  client_id = vim.lsp.start_client({
    name = 'kelvo-lsp',
    cmd = command(),
    root_dir = vim.fn.getcwd(),
    init_options = options(),
    settings = options(),
  })
  return client_id
end

local function map_keys(bufnr)
  local function map(lhs, rhs)
    vim.api.nvim_buf_set_keymap(bufnr, 'n', lhs, '<cmd>lua vim.lsp.buf.' .. rhs .. '()<CR>',
                                { noremap = true, silent = true })
  end
  map('K', 'hover')
  map('gd', 'definition')
  map('gr', 'references')
end

function M.attach(bufnr)
  local id = client()
  if id == nil then
    return
  end
  vim.lsp.buf_attach_client(bufnr, id)
  vim.api.nvim_buf_set_option(bufnr, 'omnifunc', 'v:lua.vim.lsp.omnifunc')
  if config.keys then
    map_keys(bufnr)
  end
end

function M.setup(opts)
  config = vim.tbl_deep_extend('force', vim.deepcopy(defaults), opts or {})
  local group = vim.api.nvim_create_augroup('kelvo_lsp', { clear = true })
  vim.api.nvim_create_autocmd('FileType', {
    group = group,
    pattern = 'kelvo',
    callback = function(args) M.attach(args.buf) end,
  })
end

return M
