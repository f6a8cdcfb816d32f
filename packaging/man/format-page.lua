-- Builds the manual page from its own parts (the input: NAME, SYNOPSIS,
-- EXAMPLES, SEE ALSO) and the format page, docs/dumpdiff.md, whose path is
-- the metadata field format-page. Of the format page:
--   - the usage lines (code blocks of one line that start with "dumpdiff ",
--     before its first "##" section) become SYNOPSIS;
--   - its other text before that section becomes DESCRIPTION;
--   - its "##" sections become the page's sections, in the order of the
--     manual's conventions: OPTIONS and OUTPUT first, EXIT STATUS last, any
--     other in between in the page's order;
--   - its tables of options become tagged paragraphs (.TP), as manual pages
--     list options.

local section_names = {
  ["options"] = "OPTIONS",
  ["output"] = "OUTPUT",
  ["exit status"] = "EXIT STATUS",
}
local leading = { "OPTIONS", "OUTPUT" }
local trailing = { "EXIT STATUS" }

local function read_format_page(path)
  local file = assert(io.open(path, "r"), "format-page: cannot open " .. path)
  local text = file:read("a")
  file:close()
  return pandoc.read(text, "markdown").blocks
end

-- A table whose first heading is "option": one tagged paragraph a row, the
-- first cell as the tag and the others as its text.
local function options_list(tbl)
  local simple = pandoc.utils.to_simple_table(tbl)
  local first = simple.headers[1] and pandoc.utils.stringify(simple.headers[1]) or ""
  if first:lower() ~= "option" then return tbl end
  local items = {}
  for _, row in ipairs(simple.rows) do
    local text = {}
    for i = 2, #row do
      for _, block in ipairs(row[i]) do table.insert(text, block) end
    end
    table.insert(items, { pandoc.utils.blocks_to_inlines(row[1]), { text } })
  end
  return pandoc.DefinitionList(items)
end

-- The format page cut into its description and its named sections, each
-- one level up ("##" becomes .SH, "###" becomes .SS).
-- A usage line as a synopsis shows it: the program's name in bold, the
-- words in capitals (FILE1, OPTIONS) in italics.
local function synopsis_line(text)
  local inlines = pandoc.List()
  local name, rest = text:match("^(%S+)(.*)$")
  inlines:insert(pandoc.Strong(name))
  local at = 1
  while at <= #rest do
    local from, to = rest:find("%f[%w_]%u[%u%d_]*%f[^%w_]", at)
    if not from then
      inlines:insert(pandoc.Str(rest:sub(at)))
      break
    end
    if from > at then inlines:insert(pandoc.Str(rest:sub(at, from - 1))) end
    inlines:insert(pandoc.Emph(rest:sub(from, to)))
    at = to + 1
  end
  -- Blanks as Space elements, so that the writer may break the line there.
  local spaced = pandoc.List()
  for _, inline in ipairs(inlines) do
    if inline.t == "Str" then
      local first = true
      for word in (inline.text .. " "):gmatch("([^ ]*) ") do
        if not first then spaced:insert(pandoc.Space()) end
        if word ~= "" then spaced:insert(pandoc.Str(word)) end
        first = false
      end
    else
      spaced:insert(inline)
    end
  end
  return spaced
end

local function format_page_sections(blocks)
  local synopsis = pandoc.List()
  local description = pandoc.List()
  local sections = pandoc.List()
  local current = nil
  for _, block in ipairs(blocks) do
    if block.t == "Header" and block.level == 1 then
      -- The page's title: NAME says it.
    elseif block.t == "Header" and block.level == 2 then
      local title = pandoc.utils.stringify(block.content)
      current = { name = section_names[title:lower()] or title:upper(), blocks = pandoc.List() }
      sections:insert(current)
    elseif current == nil then
      local usage = block.t == "CodeBlock" and block.text:match("^dumpdiff ") and
                    not block.text:find("\n")
      if usage then
        synopsis:insert(pandoc.Para(synopsis_line(block.text)))
      else
        description:insert(block)
      end
    else
      if block.t == "Header" then block.level = block.level - 1 end
      if block.t == "Table" then block = options_list(block) end
      current.blocks:insert(block)
    end
  end
  assert(#synopsis > 0, "format-page: no usage line (a code block 'dumpdiff ...') before the first section")
  return synopsis, description, sections
end

local function ordered(description, sections)
  local out = pandoc.List({ pandoc.Header(1, "DESCRIPTION") })
  out:extend(description)
  local placed = {}
  local function place(name)
    for _, section in ipairs(sections) do
      if section.name == name and not placed[section] then
        placed[section] = true
        out:insert(pandoc.Header(1, section.name))
        out:extend(section.blocks)
      end
    end
  end
  for _, name in ipairs(leading) do place(name) end
  local last = {}
  for _, name in ipairs(trailing) do last[name] = true end
  for _, section in ipairs(sections) do
    if not last[section.name] then place(section.name) end
  end
  for _, name in ipairs(trailing) do place(name) end
  return out
end

function Pandoc(doc)
  local path = doc.meta["format-page"]
  assert(path, "format-page: give the format page with --metadata format-page=PATH")
  local synopsis, description, sections =
      format_page_sections(read_format_page(pandoc.utils.stringify(path)))
  local body = ordered(description, sections)

  -- The usage lines and the format page's sections go after the heading
  -- SYNOPSIS, before the page's own later sections (EXAMPLES, SEE ALSO).
  local blocks = pandoc.List()
  local after_synopsis = false
  local inserted = false
  for _, block in ipairs(doc.blocks) do
    if block.t == "Header" and block.level == 1 then
      if after_synopsis then
        blocks:extend(body)
        inserted = true
      end
      after_synopsis = pandoc.utils.stringify(block.content) == "SYNOPSIS"
      blocks:insert(block)
      if after_synopsis then blocks:extend(synopsis) end
    else
      blocks:insert(block)
    end
  end
  assert(inserted, "format-page: the page needs SYNOPSIS and a section after it")
  doc.blocks = blocks
  doc.meta["format-page"] = nil
  return doc
end
